// Many sensors from one set of options: each gets its number (1..N) in its
// link and EEPROM paths, and its own noise and drift.
#pragma once

#include <string>

#include "sim/options.h"

namespace sim {

// What stands for the sensor's number in a path.
inline constexpr const char *kNumberMark = "%n";

bool HasNumberMark(const std::string &path);

// path with every %n replaced by number.
std::string WithNumber(const std::string &path, int number);

// The options of sensor number (1..shared.sensors). Sensor 1 is the one a
// single-sensor run serves; the others take a seed, a drift phase and a
// drift period (0.75 to 1.25 times the given one) derived from the seed and
// their number, so that a run repeats. Without --eeprom a single sensor
// keeps its EEPROM in the default file and many keep theirs in memory.
Options OptionsOfSensor(const Options &shared, int number);

}  // namespace sim
