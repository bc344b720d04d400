// The answers that are not frames (the firmware text, the video data
// blocks) are read by counting the bytes waiting, with the receive
// notification switched off: it would take them 36 bytes at a time.
#pragma once

#include "link/frame.h"
#include "link/step_outcome.h"

#include <algorithm>

namespace ravor {

// The receive notification off (event mask 0) for as long as it lives, to
// read answers of `answerBytes` (the program is woken once they wait), and
// on again with the registration of OpenSensorPort.
class PolledAnswers {
public:
    explicit PolledAnswers(int answerBytes);
    ~PolledAnswers();
    PolledAnswers(const PolledAnswers &) = delete;
    PolledAnswers &operator=(const PolledAnswers &) = delete;
};

struct PolledWait {
    int bytes;        // the answer's length
    double limit;     // seconds; an elapsed time equal to it still waits
    bool pumpEvents;  // process events in every pass (else the window waits too)
};

struct PolledOutcome {
    int expected = 0;         // the answer's length
    int waiting = 0;          // bytes waiting at the last query (negative: port not open)
    bool timedOut = false;    // more than the limit passed
    bool superseded = false;  // the port was changed or closed meanwhile
};

// Lets output still leaving go out, lets a stray answer settle, drops bytes
// still trailing the last answer (SettleLineFor an answer of `answerBytes`),
// flushes the queues and writes the request for `command` with the given
// data words (pp for the firmware text, the block request's own for the
// video blocks). Returns nBytesW, or kPolledRequestSuperseded, nothing
// written, when the port changed while the stray answer settled.
constexpr int kPolledRequestSuperseded = -1000;
int WritePolledRequest(int command, const unsigned short *words, int answerBytes);

// Notes tstart and polls the input queue until `bytes` wait or the time
// is out. While it waits, no request of another command is started.
PolledOutcome AwaitPolledAnswer(const PolledWait &wait);

// How many of `waiting` bytes one read takes: all of them, but never more
// than the receive buffer holds, and none for a count below 1.
inline int PolledReadCount(int waiting) { return std::clamp(waiting, 0, kBufferSize); }

// What a polled request shows while it waits.
struct PolledProgress {
    ShowText show;
    const char *text;
};

// One polled exchange, inside PolledAnswers: writes the request
// (WritePolledRequest), shows the progress text, waits for the answer
// (AwaitPolledAnswer) and, unless the port changed meanwhile, reads what
// waits (ReadPolledAnswer; nBytesR tells how much).
PolledOutcome PolledRead(int command, const unsigned short *words, const PolledWait &wait,
                         const PolledProgress &progress);

// One read of the bytes the last query found waiting into szReadBuf from
// byte 0 (PolledReadCount of them); the count read goes to nBytesR (0 when
// nothing waited). After a time-out the rest of the answer is a stray one
// (the window's machine owes it).
int ReadPolledAnswer(const PolledOutcome &outcome);

}  // namespace ravor
