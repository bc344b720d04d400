// The device as a USB adapter the user can pull out and plug in again: the
// pseudo-terminal and its --link path, unplugged after a count of answers
// (after the last one, or in the middle of it) and, if asked for, plugged
// back in after a pause under the same link path.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "sim/line_clock.h"
#include "sim/options.h"
#include "sim/pty_port.h"

namespace sim {

class DevicePlug {
public:
    using Log = std::function<void(const std::string &)>;

    DevicePlug(const Options &options, Log log) : options_(options), log_(std::move(log)) {}

    // Opens the first device and makes the link; false with error on failure.
    bool PlugIn(std::string &error);

    bool Present() const { return port_.IsOpen(); }
    int Master() const { return port_.Master(); }
    const std::string &DevicePath() const { return port_.SlavePath(); }
    long LineSpeed() const { return port_.LineSpeed(); }

    // How many of an answer's bytes go out: all, or those before the cut
    // when this answer is the one the device hangs up in.
    std::size_t BytesToSend(std::size_t answerBytes) const;

    // An answer has gone out at now: counts it, and when its count is
    // reached unplugs the device a moment later (so that the bytes out are
    // taken first).
    void AnswerSent(Nanos now);

    // The device is to be unplugged: no more requests are taken.
    bool Unplugging() const { return unplugDue_ >= 0; }

    // When the device is next unplugged or plugged in again (-1: never).
    Nanos NextChange() const { return Present() ? unplugDue_ : replugDue_; }

    // Unplugs or plugs in again what is due by now; false with error when a
    // new device cannot be made.
    bool ChangeIfDue(Nanos now, std::string &error);

private:
    bool HangsUpInThisAnswer() const { return options_.hangupAfter > 0 && answers_ + 1 >= options_.hangupAfter; }

    const Options &options_;
    Log log_;
    PtyPort port_;
    DeviceLink link_;
    long answers_ = 0;  // answers on the present device
    Nanos unplugDue_ = -1;
    Nanos replugDue_ = -1;
};

}  // namespace sim
