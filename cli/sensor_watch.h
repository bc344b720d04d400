// One sensor the monitor watches: its port opened and the sensor learned
// as the window learns one (link check, hardware description, RAM set,
// firmware text, with the window's pauses between), then run frames one
// after another at the line's pace for as long as the monitor runs. A port
// that cannot be opened, a step that fails and a run frame that does not
// come all end in "lost": the port is closed and tried again after 1 s,
// doubling up to 30 s, while the other sensors go on undisturbed.
//
// It never waits. Its exchange machine (link/exchange_machine.h) keeps the
// exchange rules; the port's receive notification feeds it bytes and one
// timer tells it the time at its next deadline, so that any number of
// sensors run side by side in one event loop.
#pragma once

#include "link/connect_sequence.h"
#include "link/exchange_machine.h"
#include "live/statistics.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace ravor::cli {

enum class WatchState { kConnecting, kLive, kLost };

class SensorWatch : public QObject {
public:
    using Words = std::array<std::uint16_t, protocol::kDataWords>;
    // A run frame's data words as they came.
    using FrameTaken = std::function<void(SensorWatch &, const Words &)>;
    // The state has changed (State() tells to what).
    using StateChanged = std::function<void(SensorWatch &)>;

    // `device`: what the port number stands for, looked up once (a lookup
    // of the port table lists the system's serial devices, too slow for
    // every try of hundreds of ports).
    SensorWatch(QString name, QString port, int portNumber, QString device, FrameTaken frameTaken);
    ~SensorWatch() override;

    // What happens when the sensor is lost: the monitor tries again after a
    // back-off; a recording ends on that port and tells `ended`.
    void TryOnlyOnce(std::function<void(SensorWatch &)> ended) { ended_ = std::move(ended); }
    // Each new status text, as it is set (the trace notes them).
    void OnStatus(std::function<void(const QString &)> shown) { statusShown_ = std::move(shown); }

    void OnStateChanged(StateChanged stateChanged) { stateChanged_ = std::move(stateChanged); }
    void Start();
    // Closes the port; nothing more happens until Start.
    void Stop();

    const QString &Name() const { return name_; }
    const QString &Port() const { return port_; }
    WatchState State() const { return state_; }
    // Seconds until the next try of a lost port (0 otherwise).
    double RetryIn() const;
    const QString &Status() const { return status_; }
    // The step under way, or the one that failed when lost: "port", "link
    // check", "hardware", "read", "firmware", "record".
    QString StepName() const;
    std::uint64_t Frames() const { return frames_; }
    // When the last run frame came (SteadyTimer).
    double LastFrameAt() const { return lastFrameAt_; }
    bool HasValue() const { return frames_ > 0; }
    const RunFrameValues &Last() const { return last_; }
    const RunStatistics &Statistics() const { return statistics_; }
    // What the sensor told of itself at the last connect.
    const Words &RamSet() const { return ramSet_; }
    const Words &Hardware() const { return hardware_; }
    const QString &Firmware() const { return firmware_; }

private:
    // The steps the window takes to learn a sensor; once it is known, the
    // step is its run frames.
    using Step = ConnectStep;

    static void Receive(int port, int mask, void *self);
    void open();
    void ask(Step step);
    void onBytes();
    void onTimer();
    void pump();
    void answered();
    void lose(const QString &why);
    void pauseThen(Step step);
    // The step after the one answered, after its pause.
    void nextStep();
    void setWakeCount();
    void setStatus(const QString &text);
    void schedule(double at);
    void setState(WatchState state);

    QString name_, port_;
    int portNumber_;
    QByteArray device_;
    FrameTaken frameTaken_;
    std::optional<Words> frameToHandOn_;  // taken, handed on once the next request is written
    std::function<void(SensorWatch &)> ended_;
    std::function<void(const QString &)> statusShown_;
    StateChanged stateChanged_;
    bool running_ = false;
    bool opening_ = false;  // the port is being opened (or failed to open)
    bool openDue_ = false;  // its turn to open came while another port opened
    bool portOpen_ = false;

    WatchState state_ = WatchState::kConnecting;
    QString status_;
    Step step_ = Step::kEcho;
    bool pausing_ = false;  // the pause before step_
    double pauseEnd_ = 0;
    double retryAt_ = 0;
    double backOff_ = 0;
    int wakeCount_ = 0;

    ExchangeMachine machine_;
    QTimer timer_;
    double timerDue_ = 0;  // when timer_ fires (SteadyTimer)
    Words pp_{};      // the words of the last answer, as the window's pp
    Words set_{};     // the parameter set the run requests carry
    Words ramSet_{}, hardware_{};
    QString firmware_;
    std::uint16_t board_ = 0;

    std::uint64_t frames_ = 0;
    double lastFrameAt_ = 0;
    RunFrameValues last_;
    RunStatistics statistics_;
};

}  // namespace ravor::cli
