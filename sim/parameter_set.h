// The sensor's parameter set: sixteen words, in RAM and in the EEPROM.
#pragma once

#include <array>
#include <cstdint>

namespace sim {

using Words = std::array<std::uint16_t, 16>;

// Word positions of the parameter set.
enum ParameterWord : int {
    kPower = 0,
    kRs232Mode = 1,
    kVideoThreshold = 2,  // vThd
    kAnalogMode = 3,
    kPolarity = 4,
    kEvalMode = 5,        // eMode: 0 left edge, 1 right edge, 2 width, 3 centre
    kEdgeBegin = 6,       // eBeg, first pixel of the edge window
    kEdgeEnd = 7,         // eEnd, last pixel of the edge window
    kSetpoint = 8,        // tVal
    kTolerance = 9,       // tTol
    kGain = 10,
    kEvalHardware = 11,
    kSlope = 12,          // micrometres per pixel x 128
    kIntersect = 13,      // micrometres + 10000
    kPixelBegin = 14,
    kPixelEnd = 15,
};

// The set a sensor leaves the factory with.
constexpr Words kDefaultParameters = {500, 0, 512, 0, 1, 1, 1, 1024,
                                      512, 100, 1, 1, 4200, 9950, 1, 1024};

}  // namespace sim
