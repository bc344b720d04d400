// The run frame: the sensor's answer to command 8, taken from pp into the
// live variables.
#include "live/gui.h"
#include "live/record.h"

namespace ravor {

void CopyRunFrame(int count) {
    if (count > kRunLoopWords) count = kRunLoopWords;
    if (count > 0) Ledge = pp[0];
    if (count > 1) Redge = pp[1];
    if (count > 2) Mvalue = pp[2];
    // The micrometre value travels low half first; both halves unsigned.
    if (count > 4) umValue = (static_cast<unsigned int>(pp[4]) << 16) + static_cast<unsigned int>(pp[3]);
    if (count > 5) tVal = pp[5];
    if (count > 6) tTol = pp[6];
    if (count > 7) edcnt = pp[7];
    if (count > 8) mvstart = pp[8];
    if (count > 9) mvend = pp[9];
    if (count > 10) pixdelta = pp[10];
    if (count > 11) anaMax = pp[11];
    if (count > 12) anaMin = pp[12];
    if (count > 13) in0 = pp[13];
    RecordRunFrame();
}

}  // namespace ravor
