// One simulated sensor as it is served on its device: the sensor and its
// optics, its EEPROM file, its pseudo-terminal and link, the request reader
// and the answer writer. It never waits: the caller tells it when its device
// has bytes and when its deadline has come, so that one thread serves many.
#pragma once

#include <cstddef>
#include <functional>
#include <random>
#include <string>

#include "sim/answer_writer.h"
#include "sim/device_plug.h"
#include "sim/eeprom_store.h"
#include "sim/line_clock.h"
#include "sim/options.h"
#include "sim/request_reader.h"
#include "sim/sensor.h"
#include "sim/sensor_model.h"

namespace sim {

// How a paced line is served.
enum class LineWrites {
    // Each answer byte written as its stop bit is through, each request
    // answered once its last byte is through: what a serial line does.
    kByteByByte,
    // An answer in writes of up to a frame (36 bytes), each when the last
    // of its bytes is through; a request answered as soon as it is whole in
    // the buffer, its answer still planned from when its last byte is
    // through. The bytes come no earlier, for a third of the wake-ups.
    kFrameSized,
};

class ServedSensor {
public:
    using Log = std::function<void(const std::string &)>;

    // options are this sensor's own (its link and EEPROM paths, its model);
    // the model's time counts from start.
    ServedSensor(Options options, LineWrites writes, Nanos start, Log log);
    ServedSensor(const ServedSensor &) = delete;
    ServedSensor &operator=(const ServedSensor &) = delete;

    // Plugs the device in and makes the link; false with error on failure.
    bool Start(std::string &error);

    const std::string &DevicePath() const { return device_.DevicePath(); }

    // The device's master descriptor to wait on; -1 while unplugged. It
    // changes when the device is plugged in again.
    int Fd() const { return device_.Present() ? device_.Master() : -1; }

    // Takes what the program has sent, as arrived at now.
    void Read(Nanos now);

    // Does all that is due by now: answer bytes, requests, unplugging and
    // plugging in. false with error when a new device cannot be made.
    bool Advance(Nanos now, std::string &error);

    // When Advance next has something to do; -1: only when bytes come.
    Nanos NextDeadline() const;

private:
    void TakeRequests(Nanos now);
    void AnswerDone(Nanos now);

    const Options options_;
    const Log log_;
    const Nanos start_;
    const Nanos takeAhead_;  // how long before its line time a request is answered
    EepromStore eeprom_;
    SensorModel model_;
    Sensor sensor_;
    DevicePlug device_;
    RequestReader reader_;
    AnswerWriter writer_;
    std::mt19937 garbageSource_;
    // The answer on its way, for the log once it has gone out.
    std::string answerWhat_;
    std::size_t answerBytes_ = 0;   // with garbage and extra bytes
    std::size_t answerToSend_ = 0;  // of those, before a hang-up's cut
    bool answerIsFrame_ = false;
    std::vector<unsigned char> answerFrame_;
    std::size_t droppedLogged_ = 0;
    long speedLogged_ = -1;
};

}  // namespace sim
