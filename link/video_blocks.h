// The CCD video line in data blocks: 64 samples from a start index
// (command 9) or all 256 at once (command 11 with zero data words). The
// answers are plain big-endian samples, read by counting the bytes waiting;
// the caller switches the receive notification off around the reads.
#pragma once

namespace ravor {

// Each fills its samples of adcbuf and shows its outcome in the status box.
// Samples whose bytes did not arrive (after a time-out) read 0. Return 1.
int ReadData64(int start, int flag);
int ReadData256();

}  // namespace ravor
