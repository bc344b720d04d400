// What the sensor reports of itself (command 10): CCD type, pixel count,
// resolution code and board type, and what they mean: the CCD's two lines
// of description and which controls the hardware has.
#pragma once

#include "link/step_outcome.h"

namespace ravor {

inline unsigned short ccdtype = 0;
inline unsigned short ccdmaxpixel = 1024;
inline unsigned short ccdresolution = 0;
inline unsigned short pcbtype = 0;

// The 1280-pixel CCD whose working range (pixB .. pixE) is the user's
// choice; its video positions are the shifted ones (xSArray).
constexpr unsigned short kRestrictedCcd = 103;
constexpr unsigned short kRestrictedCcdPixels = 1280;

// The CCD-range rule. Only on kRestrictedCcd is the pixel range pixB ..
// pixE the user's, and the video drawn at the shifted positions; on every
// other CCD the range ends at the CCD's last pixel (ccdmaxpixel).
constexpr bool UsersPixelRange(unsigned short type) { return type == kRestrictedCcd; }
// The last pixel of the range by that rule: pixE on kRestrictedCcd, else
// ccdmaxpixel.
unsigned short PixelRangeEnd();

// Pixels a video sample stands for on a line of `pixels` pixels (256
// samples over the line), 0 for a pixel count no CCD has.
int PixelsPerSample(unsigned short pixels);

// The gain control on a CCD: as it is, usable, fixed (dimmed), or absent.
enum class Gain { kUnchanged, kEnabled, kDimmed, kHidden };

// What a CCD type (and resolution code) means; a null line leaves that
// line of the description as it was.
struct CcdDescription {
    const char *line0;
    const char *line1;
    Gain gain;
    bool stripAxisToPixels;  // the strip chart's axis runs to the pixel count
    bool pixelRangeBoxes;    // the pixel begin and end boxes are offered
};
const CcdDescription &DescribeCcd(unsigned short type, unsigned short resolution);

// Boards that have (100) or lack (400) the analog output and the gain;
// both have no RS-232 mode to choose. Other boards leave those controls be.
constexpr unsigned short kFullBoard = 100;
constexpr unsigned short kBareBoard = 400;

struct HardwareOutcome : StepOutcome {
    unsigned short reportedPixels = 0;  // the pixel count as the sensor sent it
};

// Asks for the hardware description. An answer sets ccdtype, ccdmaxpixel,
// ccdresolution and pcbtype from its words; when it repeats command 10 the
// result is 1, pixE becomes PixelRangeEnd() (the pixel count as sent, but
// on kRestrictedCcd) and a
// pixel count no CCD has becomes 256 (one pixel a sample). Else the result
// is 0, after a time-out with its status text.
HardwareOutcome GetHARDWAREInfo();

}  // namespace ravor
