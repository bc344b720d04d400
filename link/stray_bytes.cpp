#include "link/stray_bytes.h"

#include "link/request_exchange.h"
#include "link/serial_link.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "platform/utility.h"

#include <algorithm>

namespace ravor {

namespace {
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

void AnswerGivenUp(int bytesOwed) {
    stray = {bytesOwed > 0, bytesOwed, 0, SteadyTimer(), 0.0};
}

bool StrayAnswerOwed() { return stray.owed && StrayAnswerMayCome(SteadyTimer(), stray.givenUpAt); }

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
        if (StrayAnswerSettled(now, stray.givenUpAt, lastArrival, arrived, stray.bytes)) break;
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
    for (double now = start; !TrailingBytesSettled(now, start, lastArrival); now = SteadyTimer()) {
        const int queued = GetInQLen(com);  // waits a moment for bytes itself
        if (queued < 0) return;
        if (queued > 0) {
            FlushInQ(com);
            lastArrival = SteadyTimer();
        }
    }
}

bool StrayAnswerPending() { return stray.owed; }

void ForgetStrayBytes() {
    stray.owed = false;
    trailingSeen = false;
}

}  // namespace ravor
