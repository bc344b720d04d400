#include "link/request_exchange.h"

#include "link/frame.h"
#include "link/serial_link.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "platform/utility.h"

#include <algorithm>

namespace ravor {

namespace {
unsigned generation = 0;          // see LineGeneration
unsigned portChanges = 0;         // see PortChanges
int waiting = 0;                  // waits under way, nested ones included
bool answerOutstanding = false;   // the last request's answer may still be on its way

// An answer given up on that may still come (see AnswerGivenUp).
struct StrayAnswer {
    bool owed = false;
    int bytes = 0;           // its length still missing at the time-out
    int dropped = 0;         // bytes of it the receive notification dropped since
    double givenUpAt = 0.0;  // SteadyTimer at the time-out
    double lastDropAt = 0.0;
} stray;

bool trailingSeen = false;  // this line has shown bytes after an answer (see DropTrailingBytes)
}  // namespace

ExchangeWaitScope::ExchangeWaitScope() { ++waiting; }
ExchangeWaitScope::~ExchangeWaitScope() { --waiting; }

void LetEarlierAnswerIn() {
    if (!answerOutstanding) return;
    // Not a wait for an answer of its own: a request started in here (Get
    // right after Stop) lets the same answer in first and then runs whole.
    const unsigned line = generation;
    // tstart is still the time that request was written: its own wait, or
    // the live loop it belongs to, noted it.
    while (answerOutstanding && generation == line && Timer() - tstart <= TIMEOUT)
        ProcessSystemEvents();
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
    if (!stray.owed && GetInQLen(com) > 0) TrailingBytesSeen();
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
    LetEarlierAnswerIn();
    DropStrayAnswer();
    std::copy(words, words + PNUM, pp);
    FlushQueues();
    rx_flag = 0;
    LineTaken();
    answerOutstanding = true;
    return WriteFrame(command);
}

ExchangeOutcome AwaitAnswerFrame(const AnswerWait &wait) {
    const ExchangeWaitScope scope;
    const unsigned line = generation;
    tstart = Timer();
    for (;;) {
        if (!wait.lastPassCounts && rx_flag != 0) return kAnswered;
        ProcessSystemEvents();  // the receive notification runs in here
        if (generation != line) return kSuperseded;
        tdiff = Timer() - tstart;  // read once per pass, also when the answer is in
        if (wait.lastPassCounts) {
            if (rx_flag != 0) return kAnswered;
            if (tdiff > wait.limit) break;
        } else if (tdiff >= wait.limit) {
            break;
        }
    }
    answerOutstanding = false;
    AnswerGivenUp(protocol::kFrameBytes);  // bytes of it waiting now count as come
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
    if (!samePortAgain) {
        stray.owed = false;  // nothing of it comes on another port
        trailingSeen = false;
    }
}

void AnswerTaken() { answerOutstanding = false; }

void AnswerGivenUp(int bytesOwed) {
    stray = {bytesOwed > 0, bytesOwed, 0, SteadyTimer(), 0.0};
}

bool StrayAnswerOwed() { return stray.owed && SteadyTimer() - stray.givenUpAt < kStrayAnswerWaitMost; }

void StrayBytesDropped(int count) {
    stray.dropped += count;
    stray.lastDropAt = SteadyTimer();
}

void DropStrayAnswer() {
    if (!stray.owed) return;
    const ExchangeWaitScope scope;  // the request has begun: no other starts meanwhile
    const unsigned port = PortChanges();
    int seen = -1;
    double lastArrival = std::max(stray.givenUpAt, stray.lastDropAt);
    while (stray.owed) {
        if (PortChanges() != port) return;  // the port change has settled what may still come
        const int queued = GetInQLen(com);
        if (queued < 0) break;  // the port is gone: nothing more comes on it
        const double now = SteadyTimer();
        const int arrived = stray.dropped + queued;
        if (arrived != seen) {
            // Bytes found waiting may have come just now.
            if (seen >= 0 || queued > 0) lastArrival = now;
            seen = arrived;
        }
        const double sinceGivenUp = now - stray.givenUpAt;
        const bool settled = now - lastArrival >= kQuietLine &&
                             (arrived >= stray.bytes || sinceGivenUp >= kStrayAnswerWait);
        if (settled || sinceGivenUp >= kStrayAnswerWaitMost) break;
        ProcessSystemEvents();  // the receive notification drops what comes meanwhile
    }
    stray.owed = false;
    FlushInQ(com);  // what came of it; only bytes after this tell of noise trailing answers
}

void TrailingBytesSeen() { trailingSeen = true; }

void DropTrailingBytes() {
    FlushInQ(com);
    if (!trailingSeen) return;  // a line without such noise costs no wait
    const double start = SteadyTimer();
    double lastArrival = start;
    for (double now = start; now - lastArrival < kTrailQuiet && now - start < kTrailMost; now = SteadyTimer()) {
        const int queued = GetInQLen(com);  // waits a moment for bytes itself
        if (queued < 0) return;
        if (queued > 0) {
            FlushInQ(com);
            lastArrival = SteadyTimer();
        }
    }
}

}  // namespace ravor
