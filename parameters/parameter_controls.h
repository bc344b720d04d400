// Which control shows which parameter word, how its value is converted, and
// the range check applied before it is shown: one row a word, in the order
// of the parameter block.
#pragma once

#include "link/protocol.h"

namespace ravor {

enum class Conversion {
    kNone,       // the word itself, in an unsigned 16-bit control
    kSlope,      // micrometres per pixel in a float box
    kIntercept,  // micrometres in a float box
};

// Stands for the sensor's pixel count (ccdmaxpixel) in a range rule.
constexpr int kPixelCount = -1;

// A value above `above` becomes `aboveValue`; then a value below `below`
// becomes `belowValue` (a `below` of 0 checks nothing).
struct RangeRule {
    int above;
    int aboveValue;
    int below = 0;
    int belowValue = 0;
};

struct ParameterControl {
    int word;      // protocol::ParameterWord
    bool popup;    // on the popup panel, else on the main panel
    int control;
    Conversion conversion;
    RangeRule range;
    int readout;   // main-panel readout that shows it too, 0 for none
};

extern const ParameterControl kParameterControls[protocol::kDataWords];

// The panel handle of a row.
int PanelOf(const ParameterControl &row);

// Applies a row's range check to a value; pixelCount stands in for kPixelCount.
unsigned short CheckRange(const RangeRule &rule, unsigned short value, unsigned short pixelCount);

}  // namespace ravor
