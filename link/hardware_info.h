// What the sensor reports of itself (command 10): CCD type, pixel count,
// resolution code and board type, and what the program makes of them.
#pragma once

namespace ravor {

inline unsigned short ccdtype = 0;
inline unsigned short ccdmaxpixel = 1024;
inline unsigned short ccdresolution = 0;
inline unsigned short pcbtype = 0;

// The 1280-pixel CCD whose working range (pixB .. pixE) is the user's
// choice; its video positions are the shifted ones (xSArray).
constexpr unsigned short kRestrictedCcd = 103;

// Asks for the hardware description; on an answer that repeats command 10
// it writes the popup's hardware text, the video positions and axes, and
// enables, dims or hides the controls the hardware has or lacks. Returns 1
// for such an answer, else 0 (after a time-out szStatus says so).
int GetHARDWAREInfo();

}  // namespace ravor
