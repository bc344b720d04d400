/*
 * Reads the parameter set as a full exchange with a wait, and writes it as a single frame; pp
 * carries the words both ways.
 */
#include "link/parameter_transfer.h"

#include "link/frame.h"
#include "link/frame_codec.h"
#include "link/serial_link.h"

#include <algorithm>

namespace ravor {

SetReadOutcome ReadParameterSet(SetStore store, ShowText show) {
    SetReadOutcome read;
    const int command = store == SetStore::kEeprom ? protocol::kReadEeprom : protocol::kReadRam;
    // CopyVarsToPP runs only once the request is accepted, so a refusal leaves pp untouched and
    // returns the default kRefused.
    if (!WriteCommandRequest(command, CopyVarsToPP)) return read;
    if (nBytesW == protocol::kFrameBytes) Show(show, "Waiting for parameter-frame ...");
    read.exchange = AwaitAnswerFrame({TIMEOUT, AnswerRule::kLastPassCounts});
    if (read.exchange == kAnswered) {
        GetRxBuf(PNUM);
        read.answerCommand = frame::CommandOf(szReadBuf);
    }
    return read;
}

int WriteParameterSet(SetStore store, const unsigned short *words) {
    sync = protocol::kRequestSync;
    std::copy(words, words + PNUM, pp);
    return WriteFrame(store == SetStore::kEeprom ? protocol::kWriteEeprom : protocol::kWriteRam);
}

}  // namespace ravor
