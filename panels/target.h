// Where the parameter set is read from and written to, as the three target
// radio buttons of the main panel show it. The live loops switch it to RAM
// when they start, the parameter buttons use it.
#pragma once

namespace ravor {

constexpr int RAM = 1;
constexpr int EEPROM = 2;
constexpr int DATFILE = 3;

inline int target = RAM;

// The target `chosen` (RAM, EEPROM, DATFILE) with its radio button on and
// the other two off.
void SelectTarget(int chosen);

}  // namespace ravor
