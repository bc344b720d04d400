// The run frame: the sensor's answer to command 8, taken from pp into the
// live variables.
#include "live/gui.h"

namespace ravor {

using namespace protocol;

// Moves the received words from pp into the live variables and looks those variables up again by
// word. CopyRunFrame caps the count at kRunLoopWords and copies a word just when its index lies
// below it, so a short answer leaves the later variables as they were. The micrometre value waits
// for its high half, as a new half joined to an old one would give a wrong number.
void CopyRunFrame(int count) {
    if (count > kRunLoopWords) count = kRunLoopWords;
    if (count > kLeftEdge) Ledge = pp[kLeftEdge];
    if (count > kRightEdge) Redge = pp[kRightEdge];
    if (count > kMeasuredPixels) Mvalue = pp[kMeasuredPixels];
    // The micrometre value travels low half first; both halves unsigned.
    if (count > kMicrometresHigh) umValue = protocol::MicrometresOf(pp[kMicrometresLow], pp[kMicrometresHigh]);
    if (count > kRunSetpoint) tVal = pp[kRunSetpoint];
    if (count > kRunTolerance) tTol = pp[kRunTolerance];
    if (count > kEdgeCount) edcnt = pp[kEdgeCount];
    if (count > kMeasureStart) mvstart = pp[kMeasureStart];
    if (count > kMeasureEnd) mvend = pp[kMeasureEnd];
    if (count > kPixelDelta) pixdelta = pp[kPixelDelta];
    if (count > kAnalogMax) anaMax = pp[kAnalogMax];
    if (count > kAnalogMin) anaMin = pp[kAnalogMin];
    if (count > kInput0) in0 = pp[kInput0];
}

// Without a default, a compiler can warn when a new word has no case; kRunFrameWords is the number
// of words, not a word, and ends in 0.
unsigned LiveValue(RunFrameWord word) {
    switch (word) {
        case kLeftEdge: return Ledge;
        case kRightEdge: return Redge;
        case kMeasuredPixels: return Mvalue;
        case kMicrometresLow:
        case kMicrometresHigh: return umValue;
        case kRunSetpoint: return tVal;
        case kRunTolerance: return tTol;
        case kEdgeCount: return edcnt;
        case kMeasureStart: return mvstart;
        case kMeasureEnd: return mvend;
        case kPixelDelta: return pixdelta;
        case kAnalogMax: return anaMax;
        case kAnalogMin: return anaMin;
        case kInput0: return in0;
        case kRunFrameWords: break;
    }
    return 0;
}

}  // namespace ravor
