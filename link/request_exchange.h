// The request exchange shared by every request that awaits an answer frame.
#pragma once

namespace ravor {

// Sets `order`, builds its frame from `pp`, flushes both queues, clears
// rx_flag and writes the 36 bytes. Returns nBytesW.
int WriteRequest(int command);

// Notes tstart and pumps events until the receive notification has set
// rx_flag or more than `limit` seconds have passed (an elapsed time equal to
// the limit still waits). Returns 1 when an answer came, also one that came
// in during the last pass.
int AwaitAnswerFrame(double limit);

}  // namespace ravor
