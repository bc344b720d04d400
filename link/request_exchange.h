// The one way every Part talks to the sensor: build a frame from `pp`, put
// it on the line, and (for a request) wait for the answer frame that the
// receive notification delivers.
//
// One exchange at a time. The line carries no request numbers, so an answer
// can only be matched to its request by order:
// - while a request waits for its answer (ExchangeWaiting), a command that
//   would start another exchange is not started (WriteCommandRequest);
// - a request written while an earlier request's answer is still on its way
//   (a live loop stopped a moment ago, or a loop inside which this request
//   runs) first lets that answer come in, so it is never taken as this one's;
// - an answer given up on (its wait timed out) may still come, late or in
//   the rest of its pieces: until the line has settled, what comes is
//   dropped, never taken as an answer, and the next request is written only
//   once it has;
// - a port change, or a request written from inside a wait, supersedes the
//   waiting request: its wait ends at once, without an outcome of its own.
//
// The port's own state (an answer awaited, a stray answer owed, noise
// trailing answers, the bytes of an answer read in step from its sync word)
// is one exchange machine (link/exchange_machine.h), the same that serves
// each port of a monitored plant. It never waits: the waits here are pumps
// over it, and decide an answer's time-out themselves by their own rule, on
// Timer.
#pragma once

#include "link/exchange_machine.h"
#include "link/exchange_rules.h"

#include <functional>

namespace ravor {

struct AnswerWait {
    double limit;  // seconds
    AnswerRule rule;
    // A live loop's wait for its run frame: it ends (kStopped) once *stop is
    // no longer 0, and other commands (teach, reset) may write a request of
    // their own inside it, which supersedes it. Null for a command's own
    // wait, during which no other request is started (ExchangeWaiting).
    const int *stop = nullptr;
};

enum ExchangeOutcome {
    kTimedOut = 0,
    kAnswered = 1,
    kSuperseded = -1,  // a port change or another request took the line
    kStopped = -2,     // a live loop's stop flag was set
    kRefused = -3,     // another request waited for its answer: nothing was written
};

// Builds the frame for `command` from pp into szWriteBuf and writes its 36
// bytes, without flushing or touching rx_flag. Returns nBytesW.
int WriteFrame(int command);
// The same from words of the caller's own (pp untouched).
int WriteFrameOf(int command, const unsigned short *words);

// Lets a frame still leaving go out whole (a moment at most), then flushes
// the input queue and whatever output could not leave.
void FlushQueues();

// A request: lets an answer still on its way come in (and a stray one
// settle), flushes both queues, clears rx_flag and writes the frame for
// `command` built from pp as the caller left it. Returns nBytesW. The
// caller notes tstart right after it (its wait does). When the port changed
// in the waits before the write, nothing is written (the request was meant
// for the old port's sensor), it returns 0 and the wait that follows ends
// superseded.
int WriteRequest(int command);

// A command's own request (Get, teach, reset, calibration): refused (false,
// nothing run and nothing written) while another request on this port waits
// for its answer, which this one would otherwise take. Otherwise `prepare` (may be
// empty) sets the request's words in pp and whatever else belongs to the
// command having begun, and the request is written as by WriteRequest.
bool WriteCommandRequest(int command, const std::function<void()> &prepare = {});

// Waits for the answer to the request just written, pumping events.
ExchangeOutcome AwaitAnswerFrame(const AnswerWait &wait);

// True while a request waits for its answer.
bool ExchangeWaiting();

// Marks a wait for an answer for as long as it lives (ExchangeWaiting).
class ExchangeWaitScope {
public:
    ExchangeWaitScope();
    ~ExchangeWaitScope();
    ExchangeWaitScope(const ExchangeWaitScope &) = delete;
    ExchangeWaitScope &operator=(const ExchangeWaitScope &) = delete;

private:
    unsigned outerWaitPort_;
};

// A request of its own has taken the line (see LineGeneration).
void LineTaken();

// Changes with every port change or close only.
unsigned PortChanges();

// Changes with every request and every port change: a loop that notes it
// after its own request sees whether another one has taken the line since.
unsigned LineGeneration();

// Lets the answer to the last request come in if it is still on its way
// (pumping events), so that it can be thrown away whole: until the receive
// notification has taken it, TIMEOUT has passed since the request, or the
// line has changed.
void LetEarlierAnswerIn();

// The port was changed or closed: nothing written before is answered on it
// (a stray answer still comes on the same port opened again).
void LineChanged(bool samePortAgain = false);

// The window port's exchange machine.
ExchangeMachine &WindowLine();

// Offers the window's machine the bytes the port has taken in and reads off
// the queue those it has done with: dropped ones, and an answer it has
// taken, which goes into szReadBuf from byte 0. True when an answer came.
// Bytes that may still become an answer stay queued.
bool TakeWaitingBytes();

// Before a request (a frame, or a counted answer of `countedBytes`): lets
// a frame still leaving go out whole, and the window's machine settle the
// line. An answer given up on is let come in whole or time out (pumping
// events, no other request started meanwhile; at once when the port is
// gone), and for a counted answer, on a line known for noise trailing
// answers, that noise is let end (without events: at most kTrailMost).
// Then the machine awaits the answer. False when the port changed
// meanwhile.
bool SettleLineFor(int countedBytes);

// True from a time-out until the line has settled before the next request.
bool StrayAnswerPending();

}  // namespace ravor
