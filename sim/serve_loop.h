// Serves the sensors from one thread until a stop signal: one epoll set over
// their devices and one wait until the earliest of their deadlines, so that
// a sensor costs nothing while it has nothing to do.
#pragma once

#include <memory>
#include <signal.h>
#include <string>
#include <vector>

#include "sim/served_sensor.h"

namespace sim {

// waitMask is the signal mask to wait with (it lets the stop signals
// through). true once stopped; false with error on a run-time failure.
bool ServeUntilStopped(const std::vector<std::unique_ptr<ServedSensor>> &sensors, const sigset_t &waitMask,
                       std::string &error);

}  // namespace sim
