#include "link/request_exchange.h"

#include "link/frame.h"
#include "link/serial_link.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "platform/utility.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace ravor {

namespace {
unsigned generation = 0;          // see LineGeneration
unsigned portChanges = 0;         // see PortChanges
int waiting = 0;                  // waits under way, nested ones included
unsigned innermostWaitPort = 0;   // PortChanges() when the innermost wait began
bool requestUnwritten = false;    // the last request was meant for a port changed meanwhile

// A frame that comes with no request waiting (the answer to a Send) is
// taken all the same, as the receive notification always takes a frame.
ExchangeMachine line(/*takesUnaskedFrames*/ true);

// Lets a frame still leaving go out whole: cut short, its rest and the next
// frame would reach the sensor as one garbled frame, and a garbled write
// lands in its parameter set. 36 bytes take 19 ms on the line; passes last
// at most 5 ms.
void DrainOutput() {
    constexpr int kDrainPasses = 20;
    for (int pass = 0; pass < kDrainPasses && GetOutQLen(com) > 0; ++pass) ProcessSystemEvents();
}
}  // namespace

ExchangeMachine &WindowLine() { return line; }

bool StrayAnswerPending() { return line.StrayAnswerOwed(); }

bool TakeWaitingBytes() {
    unsigned char waiting[kBufferSize];
    const int n = ComPeek(com, reinterpret_cast<char *>(waiting), kBufferSize);
    if (n <= 0) return false;
    const int done = line.Offer(waiting, n, SteadyTimer());
    const bool answered = line.TakeOutcome() == MachineOutcome::kAnswered;
    // The answer is the last of the bytes done with; they wait already, so
    // neither read waits.
    const int answer = answered ? std::clamp(line.AnswerBytes(), 0, done) : 0;
    if (done > answer) ComRd(com, reinterpret_cast<char *>(waiting), done - answer);
    if (answer > 0) ComRd(com, reinterpret_cast<char *>(szReadBuf), answer);
    return answered;
}

bool SettleLineFor(int countedBytes) {
    const unsigned port = portChanges;
    DrainOutput();
    line.Withdraw();  // an earlier request's answer was let in as long as it could come
    MachineRequest request;
    request.limit = ExchangeMachine::kNever;  // the wait that follows decides its time-out
    request.countedBytes = countedBytes;
    line.Request(request, SteadyTimer());
    std::optional<ExchangeWaitScope> scope;
    std::array<unsigned char, protocol::kFrameBytes> due{};
    // The window builds and writes its own frame once the machine's is due
    // (or once nothing of this request is left to it).
    while (line.Busy() && !line.TakeWrite(due)) {
        // Takes in what the system holds; slowed to about a millisecond a
        // call while nothing new comes.
        const int queued = GetInQLen(com);
        if (queued < 0) line.LineGone(SteadyTimer());  // nothing more comes on it
        if (queued > 0) TakeWaitingBytes();
        line.Advance(SteadyTimer());
        if (!line.StrayAnswerOwed()) continue;  // noise trailing: ends within kTrailMost
        if (!scope) scope.emplace();  // the request has begun: no other starts meanwhile
        ProcessSystemEvents();  // sleeps until the next event, 5 ms at most
        if (portChanges != port) return false;  // the port change has settled what may still come
    }
    return true;
}

ExchangeWaitScope::ExchangeWaitScope() : outerWaitPort_(innermostWaitPort) {
    ++waiting;
    innermostWaitPort = portChanges;
}
ExchangeWaitScope::~ExchangeWaitScope() {
    --waiting;
    innermostWaitPort = outerWaitPort_;
}

void LetEarlierAnswerIn() {
    if (!line.AnswerAwaited()) return;
    // Not a wait for an answer of its own: a request started in here (Get
    // right after Stop) lets the same answer in first and then runs whole.
    const unsigned lineTaken = generation;
    // tstart is still the time that request was written: its own wait, or
    // the live loop it belongs to, noted it.
    for (double waited = 0; line.AnswerAwaited() && generation == lineTaken && (waited = Timer() - tstart) <= TIMEOUT;)
        ProcessSystemEventsFor(TIMEOUT - waited);
    if (line.AnswerAwaited()) line.Withdraw();  // not come in time: nothing of it is owed
}

int WriteFrameOf(int command, const unsigned short *words) {
    order = command;
    FillTxBuf(static_cast<unsigned short>(order & 0xFFFF), words);
    nBytesW = ComWrt(com, reinterpret_cast<const char *>(szWriteBuf), protocol::kFrameBytes);
    return nBytesW;
}

int WriteFrame(int command) { return WriteFrameOf(command, pp); }

void FlushQueues() {
    DrainOutput();
    // Bytes no request waits for (and no late answer): noise trailing the
    // last answer.
    line.InputDropped(line.StrayAnswerOwed() ? 0 : GetInQLen(com));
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
    if (portChanges == port) SettleLineFor(0);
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
    const unsigned lineTaken = generation;
    tstart = Timer();
    double waited = 0;  // tdiff of the last pass
    for (;;) {
        if (!AnswerInLastPassCounts(wait.rule) && rx_flag != 0) return kAnswered;
        // The receive notification runs in here; with nothing coming, the
        // wait sleeps until its limit (the clock is read once a pass).
        ProcessSystemEventsFor(wait.limit - waited);
        if (generation != lineTaken) return kSuperseded;
        if (wait.stop && *wait.stop != 0) return kStopped;  // its answer may still come in: LetEarlierAnswerIn
        waited = tdiff = Timer() - tstart;  // read once per pass, also when the answer is in
        if (AnswerInLastPassCounts(wait.rule) && rx_flag != 0) return kAnswered;
        if (AnswerWaitOver(wait.rule, tdiff, wait.limit)) break;
    }
    // The rest of the answer is owed now, what waits of it counted; an
    // answer taken in the last pass, too late by the wait's rule, is owed no
    // more.
    line.GiveUp(SteadyTimer());
    line.TakeOutcome();
    return kTimedOut;
}

bool ExchangeWaiting() { return waiting > 0; }

unsigned LineGeneration() { return generation; }

void LineTaken() { ++generation; }

unsigned PortChanges() { return portChanges; }

void LineChanged(bool samePortAgain) {
    ++generation;
    ++portChanges;
    line.LineChanged(samePortAgain);  // a stray answer still comes on the same port opened again
}

}  // namespace ravor
