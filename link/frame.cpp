#include "link/frame.h"

#include "link/frame_codec.h"

#include <cstdint>

namespace ravor {
namespace {
// Word i of the parameter block belongs to the i-th of these variables.
unsigned short *const kParameterWords[PNUM] = {
    &power, &rs232Mode, &vThd, &anaMode, &polarity, &eMode, &eBeg, &eEnd,
    &tVal,  &tTol,      &iGain, &eHardware, &slope, &intersect, &pixB, &pixE,
};
}  // namespace

void FillTxBuf(unsigned short command, const unsigned short *data) {
    frame::Encode(szWriteBuf, static_cast<std::uint16_t>(sync & 0xFFFF), command, data);
}

void GetRxBuf(int count) { frame::DecodeWords(szReadBuf, pp, count); }

unsigned short &ParameterVariable(int word) {
    static unsigned short none = 0;  // a word beyond the block has no variable
    return word >= 0 && word < PNUM ? *kParameterWords[word] : none;
}

void CopyVarsToPP() {
    for (int i = 0; i < PNUM; ++i) pp[i] = *kParameterWords[i];
}

void CopyPPtoVars() {
    for (int i = 0; i < PNUM; ++i) *kParameterWords[i] = pp[i];
}

}  // namespace ravor
