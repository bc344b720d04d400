// vivozi-sensor-sim: simulated VIVOZI line-sensors on pseudo-terminals.
#include <cstdio>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <vector>

#include "sim/line_clock.h"
#include "sim/options.h"
#include "sim/sensor_numbering.h"
#include "sim/serve_loop.h"
#include "sim/served_sensor.h"
#include "sim/stop_signals.h"

namespace {

// Each sensor holds two descriptors (the device's two ends): many sensors
// need more than the usual soft limit of open files.
void AllowOpenFiles(int sensors) {
    rlimit limit{};
    const rlim_t wanted = 2 * static_cast<rlim_t>(sensors) + 64;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= wanted) return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
}

int Fail(const std::string &error) {
    std::fprintf(stderr, "vivozi-sensor-sim: %s\n", error.c_str());
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    sim::Options options;
    std::string error;
    switch (sim::ParseOptions(argc, argv, options, error)) {
    case sim::ParseOutcome::kHelp:
        std::fputs(sim::HelpText().c_str(), stdout);
        return 0;
    case sim::ParseOutcome::kError:
        std::fprintf(stderr, "vivozi-sensor-sim: %s\n", error.c_str());
        return 2;
    case sim::ParseOutcome::kRun:
        break;
    }
    const bool verbose = options.verbose;
    const bool many = options.sensors > 1;
    // With many sensors each line of the log says whose it is.
    auto logFor = [verbose, many](int number) {
        const std::string who = many ? "sensor " + std::to_string(number) + ": " : "";
        return [verbose, who](const std::string &line) {
            if (verbose) std::fprintf(stderr, "sim: %s%s\n", who.c_str(), line.c_str());
        };
    };

    const sigset_t waitMask = sim::InstallStopSignals();
    // Byte times are 520 us: the default 50 us timer slack would blur them.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    AllowOpenFiles(options.sensors);

    // Byte by byte for one sensor, as a serial line delivers; in frame-sized
    // writes for many, which is what lets hundreds run on one core.
    const auto writes = many ? sim::LineWrites::kFrameSized : sim::LineWrites::kByteByByte;
    const sim::Nanos start = sim::Now();
    std::vector<std::unique_ptr<sim::ServedSensor>> sensors;
    for (int number = 1; number <= options.sensors; ++number) {
        sensors.push_back(std::make_unique<sim::ServedSensor>(sim::OptionsOfSensor(options, number), writes,
                                                              start, logFor(number)));
        if (!sensors.back()->Start(error))
            return Fail(many ? "sensor " + std::to_string(number) + ": " + error : error);
    }
    for (const auto &sensor : sensors) std::printf("%s\n", sensor->DevicePath().c_str());
    std::fflush(stdout);

    if (!sim::ServeUntilStopped(sensors, waitMask, error)) return Fail(error);
    if (verbose) std::fprintf(stderr, "sim: stopped\n");
    return 0;
}
