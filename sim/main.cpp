// vivozi-sensor-sim: a simulated VIVOZI line-sensor on a pseudo-terminal.
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <sys/prctl.h>
#include <random>
#include <string>
#include <unistd.h>

#include "sim/answer_writer.h"
#include "sim/device_plug.h"
#include "sim/eeprom_store.h"
#include "sim/line_clock.h"
#include "sim/options.h"
#include "sim/request_reader.h"
#include "sim/sensor.h"
#include "sim/sensor_model.h"
#include "sim/stop_signals.h"

namespace {

// The data words of a frame (request or answer), for the log.
std::string WordsText(const unsigned char *frame) {
    std::string out;
    for (int i = 0; i < protocol::kDataWords; ++i) {
        if (i) out += ' ';
        out += std::to_string(frame::GetWord(frame + 4, i));
    }
    return out;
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
    auto log = [verbose](const std::string &line) {
        if (verbose) std::fprintf(stderr, "sim: %s\n", line.c_str());
    };

    const sigset_t waitMask = sim::InstallStopSignals();
    // Byte times are 520 us: the default 50 us timer slack would blur them.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

    sim::EepromStore eeprom(options.eepromGiven ? options.eepromPath : sim::DefaultEepromPath());
    sim::SensorModel model(options.model);
    sim::Sensor sensor(options, model, eeprom);

    sim::DevicePlug device(options, log);
    if (!device.PlugIn(error)) {
        std::fprintf(stderr, "vivozi-sensor-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", device.DevicePath().c_str());
    std::fflush(stdout);
    const std::string pacing =
        options.paced ? " at " + std::to_string(protocol::kBaudRate) + " baud line time" : " unpaced";
    log("serving " + device.DevicePath() + pacing + ", EEPROM file " +
        (eeprom.Path().empty() ? "none" : eeprom.Path()));

    sim::RequestReader reader(options.paced);
    auto listen = [&device, &reader] {
        if (!device.Present()) return;
        unsigned char buf[4096];
        ssize_t n;
        while ((n = ::read(device.Master(), buf, sizeof buf)) > 0)
            reader.Feed(buf, static_cast<std::size_t>(n), sim::Now());
    };
    sim::AnswerWriter writer({options.paced, options.splitBytes, options.splitGapMs, options.lateMs},
                             listen, sim::StopRequested);
    std::mt19937 garbageSource(options.model.seed ^ 0x9E3779B9u);
    std::uniform_int_distribution<int> garbageByte(1, 255);

    const sim::Nanos startTime = sim::Now();
    std::size_t droppedLogged = 0;
    long speedLogged = -1;

    while (!sim::StopRequested()) {
        if (!device.ReplugIfDue(error)) {
            std::fprintf(stderr, "vivozi-sensor-sim: %s\n", error.c_str());
            return 1;
        }
        listen();
        unsigned char request[protocol::kFrameBytes];
        while (!sim::StopRequested() && device.Present() && reader.Take(sim::Now(), request)) {
            const sim::Nanos received = reader.LastReceivedAt();
            // What the program (or a device server in front of the device)
            // set the line to, each time it changes.
            if (verbose && device.LineSpeed() != speedLogged) {
                speedLogged = device.LineSpeed();
                log("line speed " + std::to_string(speedLogged) + " baud");
            }
            log("rx command " + std::to_string(frame::CommandOf(request)) + " words " +
                WordsText(request));
            const sim::Reply reply =
                sensor.Handle(request, static_cast<double>(received - startTime) / sim::kSeconds);
            if (reply.bytes.empty()) {
                log("-- " + reply.what + ", no answer");
                continue;
            }
            std::vector<unsigned char> stream;
            for (int i = 0; i < options.garbage; ++i)
                stream.push_back(static_cast<unsigned char>(garbageByte(garbageSource)));
            stream.insert(stream.end(), reply.bytes.begin(), reply.bytes.end());
            stream.insert(stream.end(), static_cast<std::size_t>(options.extraBytes), 0xEE);
            const std::size_t whole = stream.size();
            stream.resize(device.BytesToSend(whole));
            const std::size_t sent = writer.Send(device.Master(), stream, received);
            // A frame that went out whole is logged with its words.
            const bool wholeFrame = sent == whole && reply.bytes.size() == protocol::kFrameBytes;
            log("tx " + reply.what + " (" + std::to_string(sent) + " of " + std::to_string(stream.size()) +
                " bytes)" + (wholeFrame ? " words " + WordsText(reply.bytes.data()) : ""));
            device.AnswerSent(sim::StopRequested);
            if (!device.Present()) {
                // Unplugged: what it had of the next requests is gone with it.
                reader = sim::RequestReader(options.paced);
                droppedLogged = 0;
            }
        }
        if (reader.Dropped() != droppedLogged) {
            log("dropped " + std::to_string(reader.Dropped() - droppedLogged) +
                " bytes that did not form a request");
            droppedLogged = reader.Dropped();
        }
        if (sim::StopRequested()) break;

        // Wake for input, for the next request on the paced line, or for the
        // device to come back, whichever is first; a stop signal ends it.
        const bool present = device.Present();
        pollfd pfd{present ? device.Master() : -1, POLLIN, 0};
        sim::Nanos deadline = present ? reader.NextDeadline() : device.ReplugDue();
        timespec timeout{};
        timespec *timeoutPtr = nullptr;
        if (deadline >= 0) {
            const sim::Nanos wait = std::max<sim::Nanos>(0, deadline - sim::Now());
            timeout.tv_sec = static_cast<time_t>(wait / sim::kSeconds);
            timeout.tv_nsec = static_cast<long>(wait % sim::kSeconds);
            timeoutPtr = &timeout;
        }
        const int ready = ppoll(present ? &pfd : nullptr, present ? 1 : 0, timeoutPtr, &waitMask);
        if (ready < 0 && errno != EINTR) {
            std::perror("vivozi-sensor-sim: ppoll");
            return 1;
        }
        if (ready > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(pfd.revents & POLLIN)) {
            // Should not happen while our own slave descriptor is open; do
            // not spin on it.
            sim::SleepUntil(sim::Now() + 10 * sim::kMillis);
        }
    }
    log("stopped");
    return 0;
}
