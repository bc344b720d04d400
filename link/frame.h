// The frame layer: transmit and receive buffers, the parameter block `pp`,
// the sixteen parameter variables and the copies between them.
#pragma once

#include "link/protocol.h"

namespace ravor {

constexpr int PNUM = protocol::kDataWords;  // a frame is PNUM * 2 + 4 = protocol::kFrameBytes
constexpr int kBufferSize = 1024;

inline int sync = protocol::kRequestSync;  // only its low 16 bits enter a frame
inline int order = 1;     // command code of the frame about to be built
inline unsigned char szWriteBuf[kBufferSize];
inline unsigned char szReadBuf[kBufferSize];
inline unsigned short pp[PNUM];

// The sensor's parameter set, in the order of the parameter block.
inline unsigned short power, rs232Mode, vThd, anaMode, polarity, eMode, eBeg, eEnd;
inline unsigned short tVal, tTol, iGain, eHardware, slope, intersect, pixB, pixE;

// Builds sync word, command word and PNUM data words into szWriteBuf[0..35].
void FillTxBuf(unsigned short command, const unsigned short *data);
// Decodes count data words of the frame in szReadBuf into pp.
void GetRxBuf(int count);
void CopyVarsToPP();
void CopyPPtoVars();
// The parameter variable of data word `word` (protocol::ParameterWord).
unsigned short &ParameterVariable(int word);

}  // namespace ravor
