/*
 * Asks the sensor what hardware it is and turns the answer into a pixel range, a sample width and
 * descriptive text. GetHARDWAREInfo runs one exchange and leaves the four answer words in shared
 * variables. PixelRangeEnd reads those variables, so its result is only as current as the last
 * answer. The other two functions are plain lookups on their arguments.
 */
#include "link/hardware_info.h"

#include "link/frame.h"
#include "link/frame_codec.h"
#include "link/request_exchange.h"
#include "link/serial_link.h"

namespace ravor {

namespace {
constexpr unsigned short kUnknownLinePixels = 256;  // one sample a pixel

// One row of the CCD table.
struct CcdRow {
    int type;
    // An int, so that -1 can equal no code the sensor's unsigned 16-bit word can carry.
    int resolution;  // -1: any
    CcdDescription description;
};

// Texts are Windows-1252: "\xB5" is the micro sign.
constexpr CcdRow kCcdRows[] = {
    {1, 30, {"CCD-ZUVODO:1024 pixel; 3.0\xB5m res.;", "opt.-lense, 3.0mm working range", Gain::kEnabled, false, false}},
    {1, -1, {"CCD-ZUVODO:1024 pixel; 7.8\xB5m pixel-pitch;", "8.0mm working range", Gain::kEnabled, false, false}},
    {2, 750,
     {"CCD-ZUVODO:1024 pixel; 25\xB5m pixel-pitch;", "opt.-lense, 75mm working range", Gain::kEnabled, false, false}},
    {2, 350,
     {"CCD-ZUVODO:1024 pixel; 25\xB5m pixel-pitch;", "opt.-lense, 35mm working range", Gain::kEnabled, false, false}},
    {2, 250, {"CCD-ZUVODO:1024 pixel; 25\xB5m pixel-pitch;", "25,4mm working range", Gain::kEnabled, false, false}},
    {2, -1, {nullptr, nullptr, Gain::kUnchanged, false, false}},
    {3, -1, {"CCD-ZUVODO:512 pixel; 25\xB5m pixel-pitch;", "12,8mm working range", Gain::kEnabled, true, false}},
    {4, -1, {"CCD-ZUVODO:512 pixel; 12,5\xB5m pixel-pitch;", "6,4mm working range", Gain::kDimmed, true, false}},
    {101, -1, {"CCD-ZUVODO:256 pixel; 63.5\xB5m pixel-pitch;", "16mm working range", Gain::kDimmed, false, false}},
    {102, -1, {"CCD-ZUVODO:768 pixel; 63.5\xB5m pixel-pitch;", "48,8mm working range", Gain::kHidden, false, false}},
    {kRestrictedCcd,
     -1,
     {"CCD-ZUVODO:1280 pixel; 63.5\xB5m pixel-pitch;", "75mm working range - restricted", Gain::kHidden, false,
      true}},
    {104, -1, {"CCD-ZUVODO:1536 pixel; 63.5\xB5m pixel-pitch;", "97,5mm working range", Gain::kHidden, false, false}},
};
constexpr CcdDescription kUnknownCcd = {"CCD-ZUVODO: no information avialable!", nullptr, Gain::kEnabled, false,
                                        false};
}  // namespace

int PixelsPerSample(unsigned short pixels) {
    switch (pixels) {
        // Each count listed is a multiple of 256, so the division is exact: 768 gives 3, 1280
        // gives 5.
        case 256: case 512: case 768: case 1024: case kRestrictedCcdPixels: case 1536:
            return pixels / protocol::kVideoSamples;
        default: return 0;
    }
}

unsigned short PixelRangeEnd() { return UsersPixelRange(ccdtype) ? pixE : ccdmaxpixel; }

const CcdDescription &DescribeCcd(unsigned short type, unsigned short resolution) {
    // The first match wins, so a type's rows for particular codes must stand before its -1 row.
    // Type 1 with code 30 gets the 3.0 text, with any other code the 7.8 one.
    for (const CcdRow &row : kCcdRows)
        if (row.type == type && (row.resolution < 0 || row.resolution == resolution)) return row.description;
    return kUnknownCcd;
}

HardwareOutcome GetHARDWAREInfo() {
    HardwareOutcome hardware;
    WriteRequest(protocol::kHardware);  // pp as it stands
    const ExchangeOutcome outcome = AwaitAnswerFrame({TIMEOUT, AnswerRule::kLastPassCounts});
    // A superseded wait returns without a status text; the four variables keep their earlier
    // values, as after a time-out.
    if (outcome != kAnswered) {
        if (outcome == kTimedOut) hardware.status = "Timeout-RS-232...";
        return hardware;
    }
    // The four words are taken before the command word is looked at.
    ccdtype = pp[protocol::kCcdType];
    ccdmaxpixel = pp[protocol::kCcdPixels];
    ccdresolution = pp[protocol::kCcdResolution];
    pcbtype = pp[protocol::kBoardType];
    if (frame::CommandOf(szReadBuf) != protocol::kHardware) return hardware;

    hardware.result = 1;
    hardware.reportedPixels = ccdmaxpixel;
    // Must come before the fallback below: a type 1 sensor reporting 500 pixels gets pixE 500,
    // then ccdmaxpixel 256. On kRestrictedCcd this assigns pixE to itself, which keeps the user's
    // choice.
    pixE = PixelRangeEnd();
    if (PixelsPerSample(ccdmaxpixel) == 0) ccdmaxpixel = kUnknownLinePixels;
    return hardware;
}

}  // namespace ravor
