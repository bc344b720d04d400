#include "cli/sensor_watch.h"

#include "cli/port_job.h"
#include "link/connect_sequence.h"
#include "link/firmware_info.h"
#include "link/frame_codec.h"
#include "link/serial_link.h"
#include "platform/rs232.h"
#include "platform/utility.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ravor::cli {

namespace {
constexpr double kFirstRetry = 1.0;  // seconds; doubled after each failed try
constexpr double kLongestRetry = 30.0;

// Opening a remote port waits for its connection and line settings, running
// events meanwhile: a port opened in there would wait inside that wait. So
// one port opens at a time, and one whose turn comes meanwhile tries again
// a moment later.
int opensUnderWay = 0;
constexpr double kOpenTurn = 0.05;  // seconds

SensorWatch::Words WordsOf(const unsigned char *frame) {
    SensorWatch::Words words{};
    frame::DecodeWords(frame, words.data(), protocol::kDataWords);
    return words;
}

RunFrameValues ValuesOf(const SensorWatch::Words &w) {
    RunFrameValues v;
    v.Mvalue = w[protocol::kMeasuredPixels];
    v.umValue = protocol::MicrometresOf(w[protocol::kMicrometresLow], w[protocol::kMicrometresHigh]);
    v.Ledge = w[protocol::kLeftEdge];
    v.Redge = w[protocol::kRightEdge];
    v.tVal = w[protocol::kRunSetpoint];
    v.tTol = w[protocol::kRunTolerance];
    return v;
}
}  // namespace

SensorWatch::SensorWatch(QString name, QString port, int portNumber, QString device, FrameTaken frameTaken)
    : name_(std::move(name)),
      port_(std::move(port)),
      portNumber_(portNumber),
      device_(device.toLocal8Bit()),
      frameTaken_(std::move(frameTaken)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { onTimer(); });
    std::copy(protocol::kFactoryParameters.begin(), protocol::kFactoryParameters.end(), set_.begin());
}

SensorWatch::~SensorWatch() { Stop(); }

void SensorWatch::Start() {
    running_ = true;
    open();
}

void SensorWatch::Stop() {
    running_ = false;
    timer_.stop();
    if (portOpen_) {
        InstallComCallback(portNumber_, 0, 0, 0, nullptr, nullptr);
        CloseCom(portNumber_);
        portOpen_ = false;
    }
    machine_.LineChanged();
}

double SensorWatch::RetryIn() const {
    return state_ == WatchState::kLost ? std::max(0.0, retryAt_ - SteadyTimer()) : 0.0;
}

void SensorWatch::open() {
    if (!running_) return;
    if (opensUnderWay > 0) {
        openDue_ = true;
        schedule(SteadyTimer() + kOpenTurn);
        return;
    }
    setState(WatchState::kConnecting);
    if (status_.isEmpty()) status_ = QStringLiteral("opening the port");  // else the last try's, until news
    opening_ = true;
    ++opensUnderWay;
    const int opened = OpenSensorLine(portNumber_, device_.constData());
    --opensUnderWay;
    if (!running_) {  // stopped while a remote port connected
        if (opened >= 0) CloseCom(portNumber_);
        return;
    }
    if (opened < 0) {
        lose(QString::fromLatin1(OpenErrorText(opened)));
        return;
    }
    opening_ = false;
    portOpen_ = true;
    wakeCount_ = 1;
    InstallComCallback(portNumber_, LWRS_RECEIVE, wakeCount_, 0, &SensorWatch::Receive, this);
    ask(Step::kEcho);
    pump();
}

void SensorWatch::Receive(int, int mask, void *self) {
    if (mask & LWRS_RECEIVE) static_cast<SensorWatch *>(self)->onBytes();
}

void SensorWatch::ask(Step step) {
    step_ = step;
    MachineRequest request;
    request.limit = TIMEOUT;
    request.rule = AnswerRule::kLastPassCounts;
    switch (step) {
        case Step::kEcho:
            request.command = protocol::kEcho;
            request.words = set_;  // the request carries the set, as the window's
            break;
        case Step::kHardware:
            request.command = protocol::kHardware;
            request.words = pp_;  // the words of the last answer, as they stand
            break;
        case Step::kReadRam:
            request.command = protocol::kReadRam;
            request.words = set_;
            break;
        case Step::kFirmware:
            request.command = protocol::kFirmware;
            request.words = pp_;
            request.limit = kFirmwareWait;
            request.countedBytes = protocol::kFirmwareBytes;
            break;
        case Step::kSensorKnown:
            request.command = protocol::kRunFrame;
            request.words = set_;  // with tVal and tTol as last received
            break;
    }
    machine_.Request(request, SteadyTimer());
}

void SensorWatch::nextStep() {
    const Step next = NextConnectStep(step_);
    if (PauseBefore(next)) {
        pauseThen(next);
    } else {
        ask(next);
    }
}

void SensorWatch::pauseThen(Step step) {
    step_ = step;
    pausing_ = true;
    pauseEnd_ = SteadyTimer() + kStepPause;
}

void SensorWatch::onBytes() {
    if (!portOpen_) return;
    unsigned char bytes[ExchangeMachine::kInputBytes];
    const int waiting = ComPeek(portNumber_, reinterpret_cast<char *>(bytes), sizeof bytes);
    if (waiting < 0) {
        lose(QStringLiteral("the port is gone"));
        return;
    }
    // They wait already: the read takes them without waiting.
    const int read = waiting > 0 ? ComRd(portNumber_, reinterpret_cast<char *>(bytes), waiting) : 0;
    if (read > 0) machine_.Feed(bytes, static_cast<std::size_t>(read), SteadyTimer());
    pump();
}

void SensorWatch::onTimer() {
    const double now = SteadyTimer();
    if (!running_) return;
    if (std::exchange(openDue_, false)) {
        open();
        return;
    }
    if (state_ == WatchState::kLost) {
        if (now >= retryAt_) open();
        else schedule(retryAt_);
        return;
    }
    if (pausing_) {
        if (now < pauseEnd_) {
            schedule(pauseEnd_);
            return;
        }
        pausing_ = false;
        ask(step_);
    } else {
        machine_.Advance(now);
    }
    pump();
}

void SensorWatch::pump() {
    // An answer starts the next request at once; the loop ends when the
    // machine waits for bytes or time again.
    while (portOpen_) {
        std::array<unsigned char, protocol::kFrameBytes> frame;
        const bool written =
            !machine_.TakeWrite(frame) || ComWrt(portNumber_, reinterpret_cast<const char *>(frame.data()),
                                                 protocol::kFrameBytes) == protocol::kFrameBytes;
        // A frame taken is handed on whether or not its successor went out.
        if (frameToHandOn_) {
            const Words words = *frameToHandOn_;
            frameToHandOn_.reset();
            frameTaken_(*this, words);
            if (!portOpen_) return;
        }
        if (!written) {
            lose(QStringLiteral("the request could not be written"));
            return;
        }
        const MachineOutcome outcome = machine_.TakeOutcome();
        if (outcome == MachineOutcome::kNone) break;
        if (outcome == MachineOutcome::kTimedOut) {
            switch (step_) {
                case Step::kSensorKnown: lose(QStringLiteral("Timeout RS232-Line!")); break;
                case Step::kFirmware: lose(QStringLiteral("Timeout - reading firmware info!")); break;
                default: lose(QStringLiteral("Timeout-RS-232...")); break;
            }
            return;
        }
        answered();
    }
    if (!portOpen_) return;
    setWakeCount();
    schedule(pausing_ ? pauseEnd_ : machine_.NextDeadline());
}

void SensorWatch::answered() {
    const unsigned char *answer = machine_.Answer();
    if (step_ == Step::kFirmware) {
        if (machine_.AnswerBytes() != protocol::kFirmwareBytes) {
            lose(QStringLiteral("Error reading firmware-info!"));
            return;
        }
        char text[kFirmwareBytes];
        DecodeFirmwareText(answer, board_, text);
        firmware_ = SensorText(text, sizeof text);
        setStatus(firmware_);
        nextStep();
        return;
    }
    const Words words = WordsOf(answer);
    pp_ = words;
    const std::uint16_t command = frame::CommandOf(answer);
    switch (step_) {
        case Step::kEcho:
            if (frame::SyncOf(answer) != protocol::kAnswerSync) {
                lose(QStringLiteral("read error - not sync byte 0xAA!"));
                return;
            }
            setStatus(QStringLiteral("Echo Check - Line Ok!"));
            nextStep();
            return;
        case Step::kHardware:
            if (command != protocol::kHardware) {
                lose(QStringLiteral("Error reading HARDWARE-info!"));
                return;
            }
            hardware_ = words;
            board_ = words[protocol::kBoardType];
            setStatus(QStringLiteral("Hardware-info received!"));
            nextStep();
            return;
        case Step::kReadRam:
            if (command != protocol::kReadRam) {
                lose(QStringLiteral("the answer was to command %1, not %2").arg(command).arg(int(protocol::kReadRam)));
                return;
            }
            ramSet_ = set_ = words;
            setStatus(QStringLiteral("Parameter-frame received! - Line Ok!"));
            nextStep();
            return;
        case Step::kSensorKnown: {
            ++frames_;
            lastFrameAt_ = SteadyTimer();
            last_ = ValuesOf(words);
            statistics_.Add(last_);
            set_[protocol::kSetpoint] = last_.tVal;
            set_[protocol::kTolerance] = last_.tTol;
            if (state_ != WatchState::kLive) {
                setStatus(QStringLiteral("Line Ok!"));
                backOff_ = 0;
                setState(WatchState::kLive);
            }
            // The next request goes out first: the sensor answers it while
            // the frame is recorded and published.
            if (frameTaken_) frameToHandOn_ = words;
            ask(Step::kSensorKnown);
            return;
        }
        case Step::kFirmware: return;
    }
}

void SensorWatch::setStatus(const QString &text) {
    status_ = text;
    if (statusShown_) statusShown_(text);
}

QString SensorWatch::StepName() const {
    if (opening_) return QStringLiteral("port");
    switch (step_) {
        case Step::kEcho: return QStringLiteral("link check");
        case Step::kHardware: return QStringLiteral("hardware");
        case Step::kReadRam: return QStringLiteral("read");
        case Step::kFirmware: return QStringLiteral("firmware");
        case Step::kSensorKnown: return QStringLiteral("record");
    }
    return {};
}

void SensorWatch::lose(const QString &why) {
    setStatus(why);
    pausing_ = false;
    if (portOpen_) {
        InstallComCallback(portNumber_, 0, 0, 0, nullptr, nullptr);
        CloseCom(portNumber_);
        portOpen_ = false;
    }
    // The same port is tried again: an answer given up on may still come there.
    machine_.LineChanged(/*samePortAgain*/ true);
    if (ended_) {
        running_ = false;
        timer_.stop();
        setState(WatchState::kLost);
        ended_(*this);  // may delete this watch: nothing after it
        return;
    }
    backOff_ = backOff_ > 0 ? std::min(2 * backOff_, kLongestRetry) : kFirstRetry;
    retryAt_ = SteadyTimer() + backOff_;
    if (running_) schedule(retryAt_);
    setState(WatchState::kLost);
}

void SensorWatch::setState(WatchState state) {
    if (state == state_) return;
    state_ = state;
    if (stateChanged_) stateChanged_(*this);
}

void SensorWatch::setWakeCount() {
    // The port wakes the program once the rest of an answer waits, not for
    // every piece of it.
    const int wanted = machine_.BytesWanted();
    if (wanted == wakeCount_) return;
    wakeCount_ = wanted;
    InstallComCallback(portNumber_, LWRS_RECEIVE, wakeCount_, 0, &SensorWatch::Receive, this);
}

void SensorWatch::schedule(double at) {
    if (!std::isfinite(at)) {
        timer_.stop();
        return;
    }
    // A timer due no later than `at` is left running: when it comes early,
    // the machine finds nothing due and the timer is set anew. Each run
    // frame moves the time-out on, and setting the timer each time would
    // cost more than the frame's own work.
    if (timer_.isActive() && timerDue_ <= at) return;
    const double now = SteadyTimer();
    const double ms = std::clamp(std::ceil((at - now) * 1000.0), 0.0, 1e8);
    timer_.start(static_cast<int>(ms));
    timerDue_ = now + ms / 1000.0;
}

}  // namespace ravor::cli
