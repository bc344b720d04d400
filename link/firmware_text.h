// The firmware text from the sensor's 72-byte answer to command 7, apart
// from the port, so that any answer can be checked on its own.
#pragma once

#include "link/protocol.h"

namespace ravor {

constexpr int kFirmwareBytes = protocol::kFirmwareBytes;

// The text of a whole answer as the status box shows it: board type 0 sends
// one character per big-endian word (36 words), every other board the text
// itself. `answer` holds the 72 bytes. The text is always zero-terminated,
// at most 71 characters, and zero-filled behind its end.
void DecodeFirmwareText(const unsigned char *answer, unsigned short board, char (&text)[kFirmwareBytes]);

}  // namespace ravor
