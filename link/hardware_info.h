// What the sensor reports of itself: CCD type, pixel count, resolution code
// and board type.
#pragma once

namespace ravor {

inline unsigned short ccdtype = 0;
inline unsigned short ccdmaxpixel = 1024;
inline unsigned short ccdresolution = 0;
inline unsigned short pcbtype = 0;

}  // namespace ravor
