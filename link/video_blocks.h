// The CCD video line in data blocks: 64 samples from a start index
// (command 9) or all 256 at once (command 11 with zero data words). The
// answers are plain big-endian samples, read by counting the bytes waiting;
// the caller switches the receive notification off around the reads
// (PolledAnswers of VideoBlockSamples(board) * 2 bytes).
#pragma once

#include "link/step_outcome.h"

namespace ravor {

struct BlockOutcome {
    bool superseded = false;       // the port changed meanwhile: nothing read, no text
    const char *status = nullptr;  // received, timed out, or none (more bytes than the block)
};

// Each fills its samples of `line` (256 samples), showing "Waiting for
// Data[...] ..." while it waits. Samples whose bytes did not arrive (after
// a time-out) read 0.
BlockOutcome ReadData64(int start, int flag, unsigned short *line, ShowText show);
BlockOutcome ReadData256(unsigned short *line, ShowText show);

}  // namespace ravor
