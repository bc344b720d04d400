// The sensor's firmware text.
#pragma once

#include "link/firmware_text.h"

namespace ravor {

inline char szVersion[kFirmwareBytes];  // the text of a board-type-0 sensor, after conversion

// Asks for the firmware text and puts it into szStatus (the status box shows
// it). Returns the bytes waiting when the wait ended: below 72 the text did
// not arrive whole.
int GetVERSIONInfo();

}  // namespace ravor
