// Where the parameter set is read from and written to.
#pragma once

namespace ravor {

constexpr int RAM = 1;
constexpr int EEPROM = 2;
constexpr int DATFILE = 3;

inline int target = RAM;

}  // namespace ravor
