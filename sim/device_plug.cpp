#include "sim/device_plug.h"

#include <algorithm>

namespace sim {

namespace {
constexpr Nanos kHangupGrace = 200 * kMillis;  // the program takes the last answer
constexpr Nanos kCutGrace = 50 * kMillis;      // the program takes the bytes before the cut
}  // namespace

bool DevicePlug::PlugIn(std::string &error) {
    if (!port_.Open(error)) return false;
    if (!options_.linkPath.empty() && !link_.Make(options_.linkPath, port_.SlavePath(), error)) {
        port_.Close();
        return false;
    }
    answers_ = 0;
    replugDue_ = -1;
    return true;
}

std::size_t DevicePlug::BytesToSend(std::size_t answerBytes) const {
    if (options_.hangupCut < 0 || !HangsUpInThisAnswer()) return answerBytes;
    return std::min(answerBytes, static_cast<std::size_t>(options_.hangupCut));
}

void DevicePlug::AnswerSent(const std::function<bool()> &stopped) {
    const bool cut = options_.hangupCut >= 0;
    if (!HangsUpInThisAnswer()) {
        ++answers_;
        return;
    }
    ++answers_;
    const Nanos until = Now() + (cut ? kCutGrace : kHangupGrace);
    while (Now() < until && !stopped()) SleepUntil(std::min(until, Now() + 10 * kMillis));
    link_.Remove();
    port_.Close();
    if (options_.replugAfterMs >= 0) replugDue_ = Now() + options_.replugAfterMs * kMillis;
    log_("hung up " + std::string(cut ? "in the middle of answer " : "after answer ") + std::to_string(answers_) +
         "; no device any more");
}

bool DevicePlug::ReplugIfDue(std::string &error) {
    if (Present() || replugDue_ < 0 || Now() < replugDue_) return true;
    if (!PlugIn(error)) return false;
    log_("plugged in again as " + port_.SlavePath());
    return true;
}

}  // namespace sim
