// Command-line options of the simulated sensor.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "sim/sensor_model.h"

namespace sim {

// More sensors than this in one process are taken for a typing error.
constexpr int kMaxSensors = 1000;

struct Options {
    int sensors = 1;          // --sensors: pseudo-terminals served, each its own sensor
    std::string linkPath;     // --link: symbolic link to the device; %n: the sensor's number
    bool paced = true;        // --unpaced clears it
    bool verbose = false;
    ModelConfig model;
    std::uint16_t ccdType = 1;
    std::uint16_t resolution = 30;
    std::uint16_t board = 100;
    std::string firmware = "VIVOZI sim firmware 1.0 (simulated)";
    // --eeprom (%n: the sensor's number); in a sensor's own options its
    // file, empty to keep the set in memory only.
    std::string eepromPath;
    bool eepromGiven = false;

    // Faults.
    bool keepSet = false;     // --keep-set: write frames are taken, their words not kept
    bool muteAll = false;
    std::set<unsigned> mute;
    int echoSync = -1;        // -1: 0x00AA
    int hwCommand = -1;       // -1: 10
    int firmwareLength = -1;  // -1: 72
    int extraBytes = 0;
    int splitBytes = 0;       // 0: no split
    int splitGapMs = 0;
    int garbage = 0;
    int lateMs = 0;
    long hangupAfter = -1;    // -1: never
    int hangupCut = -1;       // -1: hang up after the whole answer
    int replugAfterMs = -1;   // -1: the device never comes back
};

enum class ParseOutcome { kRun, kHelp, kError };

// Parses argv into options; on kError, error holds a one-line message.
ParseOutcome ParseOptions(int argc, const char *const *argv, Options &options, std::string &error);

std::string HelpText();

}  // namespace sim
