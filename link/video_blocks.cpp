#include "link/video_blocks.h"

#include "link/frame.h"
#include "link/polled_exchange.h"
#include "link/request_exchange.h"
#include "link/serial_link.h"
#include "link/video_decode.h"
#include "live/gui.h"
#include "platform/userint.h"
#include "shell/RUZUROZezud20.h"

namespace ravor {

namespace {
struct BlockRead {
    int command;
    int samples;
    const char *waitingText;
    const char *timeoutText;
    const char *receivedText;
};

constexpr BlockRead kBlock64 = {protocol::kVideo64, 64, "Waiting for Data[64] ...",
                                "Timeout-RS-232 while reading 64 data-words!", "Data[64] block received!"};
constexpr BlockRead kBlock256 = {protocol::kVideo256OrReset, kVideoSamples, "Waiting for Data[256] ...",
                                 "Timeout-RS-232 while reading 256 data-words!", "Data[256] block received!"};

// Requests a block, waits for its bytes (pumping events), takes them in one
// read and decodes them into adcbuf from `start`.
void ReadBlock(const BlockRead &block, int start, const unsigned short (&words)[PNUM]) {
    WritePolledRequest(block.command, words);  // pp untouched
    ShowStatusText(block.waitingText);
    const int bytes = 2 * block.samples;
    const PolledOutcome outcome = AwaitPolledAnswer({bytes, TIMEOUT, /*pumpEvents*/ true});
    // Another port now: nothing of this block can come on it, and a read
    // there would wait for bytes that are not this answer's.
    if (outcome.superseded) return;
    if (outcome.timedOut) SetStatus(block.timeoutText);
    ReadPolledAnswer(outcome);
    if (nBytesR == bytes) SetStatus(block.receivedText);
    DecodeVideoBlock(szReadBuf, nBytesR, block.samples, start, adcbuf);
    ShowStatus();
}
}  // namespace

int ReadData64(int start, int flag) {
    if (start < 0) start = 0;
    unsigned short words[PNUM] = {static_cast<unsigned short>(start), static_cast<unsigned short>(flag)};
    ReadBlock(kBlock64, start, words);
    return 1;
}

int ReadData256() {
    const unsigned short words[PNUM] = {};  // all zero: the whole line, not the analog reset
    ReadBlock(kBlock256, 0, words);
    return 1;
}

}  // namespace ravor
