#include "link/polled_exchange.h"

#include "link/frame.h"
#include "link/request_exchange.h"
#include "link/serial_link.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "platform/utility.h"

namespace ravor {

PolledAnswers::PolledAnswers(int answerBytes) { InstallComCallback(com, 0, answerBytes, sync, nullptr, nullptr); }

PolledAnswers::~PolledAnswers() {
    InstallComCallback(com, eventMask, protocol::kFrameBytes, sync, RX_Receive_Function, nullptr);
}

int WritePolledRequest(int command, const unsigned short *words, int answerBytes) {
    const unsigned port = PortChanges();
    // Nothing marks where a block or the firmware text begins: bytes of an
    // earlier answer, or noise trailing it, would be taken as its first ones.
    // The port changed while that answer settled (events run in there): the
    // request was meant for the sensor on the old one.
    if (!SettleLineFor(answerBytes) || PortChanges() != port) return kPolledRequestSuperseded;
    FlushQueues();
    const int written = WriteFrameOf(command, words);
    LineTaken();
    return written;
}

PolledOutcome AwaitPolledAnswer(const PolledWait &wait) {
    const ExchangeWaitScope scope;
    const unsigned port = PortChanges();
    PolledOutcome outcome;
    outcome.expected = wait.bytes;
    tstart = Timer();
    double waited = 0;  // tdiff of the last pass
    for (;;) {
        // With nothing coming, sleeps until the limit (the clock is read once a pass).
        if (wait.pumpEvents) ProcessSystemEventsFor(wait.limit - waited);
        if (PortChanges() != port) {
            outcome.superseded = true;
            return outcome;
        }
        // Without events, GetInQLen itself paces the loop to about a
        // millisecond a pass while nothing new arrives.
        outcome.waiting = GetInQLen(com);
        waited = tdiff = Timer() - tstart;
        if (tdiff > wait.limit) {
            outcome.timedOut = true;
            return outcome;
        }
        if (outcome.waiting >= wait.bytes) return outcome;
    }
}

PolledOutcome PolledRead(int command, const unsigned short *words, const PolledWait &wait,
                         const PolledProgress &progress) {
    if (WritePolledRequest(command, words, wait.bytes) == kPolledRequestSuperseded) {
        PolledOutcome outcome;
        outcome.expected = wait.bytes;
        outcome.superseded = true;
        nBytesR = 0;  // nothing read: an earlier answer's count must not pass for this one's
        return outcome;
    }
    Show(progress.show, progress.text);
    const PolledOutcome outcome = AwaitPolledAnswer(wait);
    // Another port now: nothing of this answer can come on it, and a read
    // there would wait for bytes that are not this answer's.
    if (!outcome.superseded) ReadPolledAnswer(outcome);
    return outcome;
}

int ReadPolledAnswer(const PolledOutcome &outcome) {
    const int count = PolledReadCount(outcome.waiting);
    nBytesR = count > 0 ? ComRd(com, reinterpret_cast<char *>(szReadBuf), count) : 0;
    // The window's machine awaits this answer: after a time-out its rest is
    // a stray one.
    ExchangeMachine &line = WindowLine();
    if (!line.AnswerAwaited()) return nBytesR;
    if (nBytesR > 0) line.Feed(szReadBuf, static_cast<std::size_t>(nBytesR), SteadyTimer());
    if (outcome.timedOut) line.GiveUp(SteadyTimer());
    line.TakeOutcome();
    return nBytesR;
}

}  // namespace ravor
