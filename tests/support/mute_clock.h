// The program's clock (SetTimerSource) for a sensor that leaves some
// requests unanswered: while the last request written is one of those,
// nothing comes that a wait could miss, so each reading of the clock is a
// quarter second later than the last and a time-out comes after a few
// passes instead of 1.5 s. Otherwise it follows the steady clock (plus the
// time skipped so far), so that every answer the sensor does send is
// awaited in real time. The waits that follow the bytes on the line
// (SteadyTimer) are not touched.
#pragma once

#include "link/frame.h"
#include "platform/utility.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <initializer_list>

class MuteClock {
public:
    // The commands the simulated sensor, run with these arguments, takes off
    // the line without answering (--mute, a list of codes or "all").
    static std::array<bool, 16> MutedBy(const QStringList &args) {
        std::array<bool, 16> muted{};
        const int at = int(args.indexOf("--mute"));
        if (at < 0 || at + 1 >= args.size()) return muted;
        if (args[at + 1] == "all") {
            muted.fill(true);
            return muted;
        }
        for (const QString &code : args[at + 1].split(',')) {
            const int c = code.toInt();
            if (c >= 0 && c < int(muted.size())) muted[std::size_t(c)] = true;
        }
        return muted;
    }

    explicit MuteClock(const QStringList &simArgs) : muted_(MutedBy(simArgs)) { install(); }
    // A peer of the test's own that leaves these commands unanswered.
    explicit MuteClock(std::initializer_list<int> commands) {
        for (int c : commands)
            if (c >= 0 && c < int(muted_.size())) muted_[std::size_t(c)] = true;
        install();
    }
    ~MuteClock() { SetTimerSource({}); }
    MuteClock(const MuteClock &) = delete;
    MuteClock &operator=(const MuteClock &) = delete;

private:
    void install() {
        SetTimerSource([this] { return read(); });
    }
    double read() {
        const int command = ravor::order;
        if (command >= 0 && command < int(muted_.size()) && muted_[std::size_t(command)]) skipped_ += kStep;
        return SteadyTimer() + skipped_;
    }
    static constexpr double kStep = 0.25;
    std::array<bool, 16> muted_{};
    double skipped_ = 0.0;
};
