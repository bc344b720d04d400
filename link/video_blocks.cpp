/*
 * Reads the CCD video line by polled requests. Both entry points fill the request's data words and
 * pass ReadBlock a constant description of the block: command, sample count and status texts.
 * ReadBlock sends the request through PolledRead, then decodes the shared szReadBuf, going by the
 * byte count in nBytesR.
 */
#include "link/video_blocks.h"

#include "link/frame.h"
#include "link/polled_exchange.h"
#include "link/request_exchange.h"
#include "link/serial_link.h"
#include "link/video_decode.h"

namespace ravor {

namespace {
struct BlockRead {
    int command;
    int samples;
    const char *waitingText;
    const char *timeoutText;
    const char *receivedText;
};

constexpr BlockRead kBlock64 = {protocol::kVideo64, protocol::kVideoBlockSamples, "Waiting for Data[64] ...",
                                "Timeout-RS-232 while reading 64 data-words!", "Data[64] block received!"};
constexpr BlockRead kBlock256 = {protocol::kVideo256OrReset, protocol::kVideoSamples, "Waiting for Data[256] ...",
                                 "Timeout-RS-232 while reading 256 data-words!", "Data[256] block received!"};

// Requests a block, waits for its bytes (pumping events), takes them in one
// read and decodes them into line from `start`.
BlockOutcome ReadBlock(const BlockRead &block, int start, const unsigned short (&words)[PNUM], unsigned short *line,
                       ShowText show) {
    const int bytes = 2 * block.samples;
    const PolledOutcome outcome =
        PolledRead(block.command, words, {bytes, TIMEOUT, /*pumpEvents*/ true}, {show, block.waitingText});
    BlockOutcome read;
    // Returning before the decode leaves line as the caller had it.
    if (outcome.superseded) {
        read.superseded = true;
        return read;
    }
    if (outcome.timedOut) read.status = block.timeoutText;
    if (nBytesR == bytes) read.status = block.receivedText;
    // Runs after a time-out too: with 100 of 128 bytes in, samples 0 to 49 are decoded and 50 to
    // 63 are set to 0.
    DecodeVideoBlock(szReadBuf, nBytesR, block.samples, start, line);
    return read;
}
}  // namespace

BlockOutcome ReadData64(int start, int flag, unsigned short *line, ShowText show) {
    // Clamped before the cast below, which would turn -1 into 65535 in the request.
    if (start < 0) start = 0;
    unsigned short words[PNUM] = {};
    words[protocol::kVideoStart] = static_cast<unsigned short>(start);
    words[protocol::kVideoLastBlock] = static_cast<unsigned short>(flag);
    return ReadBlock(kBlock64, start, words, line, show);  // pp untouched
}

BlockOutcome ReadData256(unsigned short *line, ShowText show) {
    const unsigned short words[PNUM] = {};  // all zero: the whole line, not the analog reset
    return ReadBlock(kBlock256, 0, words, line, show);
}

}  // namespace ravor
