// The parameter file: the sixteen words of the set, one unsigned decimal
// number a line, right-aligned in five characters, in the order of the
// parameter block.
#pragma once

namespace ravor {

constexpr int kParameterFieldWidth = 5;
constexpr unsigned int kParameterWordMax = 0xFFFF;  // a parameter word's 16 bits

}  // namespace ravor
