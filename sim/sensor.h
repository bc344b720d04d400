// The sensor's side of every exchange: what a request does and what goes
// back on the wire for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/frame_codec.h"
#include "sim/eeprom_store.h"
#include "sim/options.h"
#include "sim/parameter_set.h"
#include "sim/sensor_model.h"

namespace sim {

struct Reply {
    std::vector<unsigned char> bytes;  // empty: no answer
    std::string what;                  // one-line description for the log
};

class Sensor {
public:
    Sensor(const Options &options, SensorModel &model, EepromStore &eeprom);

    // Acts on one 36-byte request at t seconds after start.
    Reply Handle(const unsigned char (&request)[protocol::kFrameBytes], double seconds);

    const Words &Ram() const { return ram_; }
    const Words &Eeprom() const { return eeprom_; }
    bool Calibrating() const { return calibrating_; }

private:
    std::vector<unsigned char> Frame(std::uint16_t command, const Words &words,
                                     std::uint16_t sync = protocol::kAnswerSync) const;
    std::vector<unsigned char> Samples(const std::uint16_t *samples, int count) const;
    std::vector<unsigned char> FirmwareAnswer() const;
    Reply RunFrame(double seconds);
    bool Muted(std::uint16_t command) const;

    const Options &options_;
    SensorModel &model_;
    EepromStore &eeprom_store_;
    Words ram_;
    Words eeprom_;
    std::uint16_t anaMax_ = 0;
    std::uint16_t anaMin_ = protocol::kNoAnalogMinimum;
    bool calibrating_ = false;
};

}  // namespace sim
