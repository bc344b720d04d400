// The program's clock (SetTimerSource) for tests that look at the status
// box while a wait runs, also a wait that processes no events.
#pragma once

#include "link/com232.h"
#include "platform/utility.h"
#include "support/panel_fixture.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace clock_probe {
using namespace ravor;

// Takes the place of the clock and looks at the status at every reading.
// The waits read the clock once per pass, the firmware wait included,
// during which no timer of the test runs; so the texts held or shown while
// a wait runs are all seen, in order.
class ClockProbe {
public:
    // The first reading (the start of the first wait) may hold until the
    // peer's whole answer waits; `clock` maps the call count and the real
    // seconds since that reading to what the wait is told.
    std::function<void()> atStart;
    std::function<double(int call, double real)> clock;
    QStringList shown;  // texts of the status box, each change once
    QStringList held;   // texts of szStatus

    ClockProbe() { SetTimerSource([this] { return read(); }); }
    ~ClockProbe() { SetTimerSource({}); }
    ClockProbe(const ClockProbe &) = delete;
    ClockProbe &operator=(const ClockProbe &) = delete;

private:
    double read() {
        if (calls_ == 0 && atStart) atStart();
        if (calls_ == 0) origin_ = std::chrono::steady_clock::now();
        Note(shown, StatusText());
        Note(held, QString::fromLatin1(szStatus));
        const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - origin_).count();
        const int call = calls_++;
        return clock ? clock(call, real) : real;
    }
    static void Note(QStringList &list, const QString &text) {
        if (list.isEmpty() || list.last() != text) list << text;
    }
    int calls_ = 0;
    std::chrono::steady_clock::time_point origin_;
};

// A clock for ClockProbe where the test knows when nothing more comes on the
// line (`settled`): from then on each reading is a quarter second later than
// the last, so that a time-out comes after a few passes instead of in real
// time; until then it is the real time.
inline std::function<double(int, double)> SkipOnceSettled(std::function<bool()> settled) {
    auto skipped = std::make_shared<double>(0.0);
    return [settled = std::move(settled), skipped](int, double real) {
        if (settled()) *skipped += 0.25;
        return real + *skipped;
    };
}

}  // namespace clock_probe
using namespace clock_probe;
