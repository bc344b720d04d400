#include "link/request_exchange.h"

#include "link/frame.h"
#include "link/serial_link.h"
#include "link/stray_bytes.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "platform/utility.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace ravor {

namespace {
unsigned generation = 0;          // see LineGeneration
unsigned portChanges = 0;         // see PortChanges
int waiting = 0;                  // waits under way, nested ones included
unsigned innermostWaitPort = 0;   // PortChanges() when the innermost wait began
bool answerOutstanding = false;   // the last request's answer may still be on its way
bool requestUnwritten = false;    // the last request was meant for a port changed meanwhile
}  // namespace

ExchangeWaitScope::ExchangeWaitScope() : outerWaitPort_(innermostWaitPort) {
    ++waiting;
    innermostWaitPort = portChanges;
}
ExchangeWaitScope::~ExchangeWaitScope() {
    --waiting;
    innermostWaitPort = outerWaitPort_;
}

void LetEarlierAnswerIn() {
    if (!answerOutstanding) return;
    // Not a wait for an answer of its own: a request started in here (Get
    // right after Stop) lets the same answer in first and then runs whole.
    const unsigned line = generation;
    // tstart is still the time that request was written: its own wait, or
    // the live loop it belongs to, noted it.
    for (double waited = 0; answerOutstanding && generation == line && (waited = Timer() - tstart) <= TIMEOUT;)
        ProcessSystemEventsFor(TIMEOUT - waited);
    answerOutstanding = false;
}

int WriteFrameOf(int command, const unsigned short *words) {
    order = command;
    FillTxBuf(static_cast<unsigned short>(order & 0xFFFF), words);
    nBytesW = ComWrt(com, reinterpret_cast<const char *>(szWriteBuf), protocol::kFrameBytes);
    return nBytesW;
}

int WriteFrame(int command) { return WriteFrameOf(command, pp); }

void FlushQueues() {
    // A frame still leaving (a Send a moment ago) goes out whole: cut short,
    // its rest and the next frame would reach the sensor as one garbled
    // frame, and a garbled write lands in its parameter set. 36 bytes take
    // 19 ms on the line; passes last at most 5 ms.
    constexpr int kDrainPasses = 20;
    for (int pass = 0; pass < kDrainPasses && GetOutQLen(com) > 0; ++pass) ProcessSystemEvents();
    // Bytes no request waits for (and no late answer): noise trailing the
    // last answer.
    if (!StrayAnswerPending() && GetInQLen(com) > 0) TrailingBytesSeen();
    FlushInQ(com);
    // Only output that could not leave is thrown away: a pseudo-terminal
    // does not count bytes on their way to the other side, and a flush
    // there would drop a whole frame just written.
    if (GetOutQLen(com) > 0) FlushOutQ(com);
}

int WriteRequest(int command) {
    // An earlier answer still on its way would land in this request's wait.
    // It comes into pp as every answer does; the request still carries the
    // words its caller put there.
    unsigned short words[PNUM];
    std::copy(pp, pp + PNUM, words);
    const unsigned port = portChanges;
    requestUnwritten = false;
    LetEarlierAnswerIn();
    DropStrayAnswer();
    std::copy(words, words + PNUM, pp);
    // The port changed in those waits (they run events): the request was
    // meant for the sensor on the old one, and its wait ends superseded.
    if (portChanges != port) {
        requestUnwritten = true;
        return 0;
    }
    FlushQueues();
    rx_flag = 0;
    LineTaken();
    answerOutstanding = true;
    return WriteFrame(command);
}

bool WriteCommandRequest(int command, const std::function<void()> &prepare) {
    // A wait begun before the port changed ends superseded, unanswered: the
    // connect sequence of the new port (its Get) runs inside it whole.
    if (ExchangeWaiting() && innermostWaitPort == portChanges) return false;
    if (prepare) prepare();
    WriteRequest(command);
    return true;
}

ExchangeOutcome AwaitAnswerFrame(const AnswerWait &wait) {
    if (std::exchange(requestUnwritten, false)) return kSuperseded;
    std::optional<ExchangeWaitScope> scope;
    if (!wait.stop) scope.emplace();
    const unsigned line = generation;
    tstart = Timer();
    double waited = 0;  // tdiff of the last pass
    for (;;) {
        if (!AnswerInLastPassCounts(wait.rule) && rx_flag != 0) return kAnswered;
        // The receive notification runs in here; with nothing coming, the
        // wait sleeps until its limit (the clock is read once a pass).
        ProcessSystemEventsFor(wait.limit - waited);
        if (generation != line) return kSuperseded;
        if (wait.stop && *wait.stop != 0) return kStopped;  // its answer may still come in: LetEarlierAnswerIn
        waited = tdiff = Timer() - tstart;  // read once per pass, also when the answer is in
        if (AnswerInLastPassCounts(wait.rule) && rx_flag != 0) return kAnswered;
        if (AnswerWaitOver(wait.rule, tdiff, wait.limit)) break;
    }
    answerOutstanding = false;
    // Bytes of it waiting now count as come; an answer taken in the last
    // pass, too late by the wait's rule, is owed no more.
    AnswerGivenUp(rx_flag != 0 ? 0 : protocol::kFrameBytes);
    return kTimedOut;
}

bool ExchangeWaiting() { return waiting > 0; }

unsigned LineGeneration() { return generation; }

void LineTaken() { ++generation; }

unsigned PortChanges() { return portChanges; }

void LineChanged(bool samePortAgain) {
    ++generation;
    ++portChanges;
    answerOutstanding = false;
    if (!samePortAgain) ForgetStrayBytes();  // nothing of them comes on another port
}

void AnswerTaken() { answerOutstanding = false; }

}  // namespace ravor
