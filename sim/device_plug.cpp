/*
 * Opens, counts down and closes the simulated device. AnswerSent sets the unplug time once enough
 * answers are out, ChangeIfDue carries it out and may set a replug time, and PlugIn clears both
 * times and starts the count anew.
 */
#include "sim/device_plug.h"

#include <algorithm>

namespace sim {

namespace {
constexpr Nanos kHangupGrace = 200 * kMillis;  // the program takes the last answer
constexpr Nanos kCutGrace = 50 * kMillis;      // the program takes the bytes before the cut
}  // namespace

bool DevicePlug::PlugIn(std::string &error) {
    if (!port_.Open(error)) return false;
    // The port is closed again when the link fails, so Present stays false after a failed call.
    if (!options_.linkPath.empty() && !link_.Make(options_.linkPath, port_.SlavePath(), error)) {
        port_.Close();
        return false;
    }
    answers_ = 0;
    unplugDue_ = replugDue_ = -1;
    return true;
}

std::size_t DevicePlug::BytesToSend(std::size_t answerBytes) const {
    if (options_.hangupCut < 0 || !HangsUpInThisAnswer()) return answerBytes;
    return std::min(answerBytes, static_cast<std::size_t>(options_.hangupCut));
}

void DevicePlug::AnswerSent(Nanos now) {
    // Asked before the count goes up, because the test looks at answers_ + 1: with a hang-up after
    // 3 it is true here while answers_ is 2.
    const bool last = HangsUpInThisAnswer();
    ++answers_;
    if (last) unplugDue_ = now + (options_.hangupCut >= 0 ? kCutGrace : kHangupGrace);
}

bool DevicePlug::ChangeIfDue(Nanos now, std::string &error) {
    if (Present()) {
        if (unplugDue_ < 0 || now < unplugDue_) return true;
        unplugDue_ = -1;
        link_.Remove();
        port_.Close();
        if (options_.replugAfterMs >= 0) replugDue_ = now + options_.replugAfterMs * kMillis;
        log_("hung up " + std::string(options_.hangupCut >= 0 ? "in the middle of answer " : "after answer ") +
             std::to_string(answers_) + "; no device any more");
        return true;
    }
    if (replugDue_ < 0 || now < replugDue_) return true;
    if (!PlugIn(error)) return false;
    log_("plugged in again as " + port_.SlavePath());
    return true;
}

}  // namespace sim
