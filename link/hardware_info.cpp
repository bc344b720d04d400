#include "link/hardware_info.h"

#include "link/frame.h"
#include "link/frame_codec.h"
#include "link/request_exchange.h"
#include "link/serial_link.h"
#include "live/gui.h"
#include "platform/userint.h"
#include "shell/RUZUROZezud20.h"

namespace ravor {

namespace {
constexpr unsigned short kShiftedLinePixels = 1280;
constexpr unsigned short kUnknownLinePixels = 256;  // one sample a pixel

enum class Gain { kUnchanged, kEnabled, kDimmed, kHidden };

// One row of the CCD table; a null line leaves that line as it is.
struct CcdRow {
    int type;
    int resolution;  // -1: any
    const char *line0;
    const char *line1;
    Gain gain;
    bool stripAxisToPixels;  // the strip chart's axis runs to the pixel count
    bool pixelRangeBoxes;    // the pixel begin and end boxes are shown
};

// Texts are Windows-1252: "\xB5" is the micro sign.
constexpr CcdRow kCcdRows[] = {
    {1, 30, "CCD-ZUVODO:1024 pixel; 3.0\xB5m res.;", "opt.-lense, 3.0mm working range", Gain::kEnabled, false, false},
    {1, -1, "CCD-ZUVODO:1024 pixel; 7.8\xB5m pixel-pitch;", "8.0mm working range", Gain::kEnabled, false, false},
    {2, 750, "CCD-ZUVODO:1024 pixel; 25\xB5m pixel-pitch;", "opt.-lense, 75mm working range", Gain::kEnabled, false,
     false},
    {2, 350, "CCD-ZUVODO:1024 pixel; 25\xB5m pixel-pitch;", "opt.-lense, 35mm working range", Gain::kEnabled, false,
     false},
    {2, 250, "CCD-ZUVODO:1024 pixel; 25\xB5m pixel-pitch;", "25,4mm working range", Gain::kEnabled, false, false},
    {2, -1, nullptr, nullptr, Gain::kUnchanged, false, false},
    {3, -1, "CCD-ZUVODO:512 pixel; 25\xB5m pixel-pitch;", "12,8mm working range", Gain::kEnabled, true, false},
    {4, -1, "CCD-ZUVODO:512 pixel; 12,5\xB5m pixel-pitch;", "6,4mm working range", Gain::kDimmed, true, false},
    {101, -1, "CCD-ZUVODO:256 pixel; 63.5\xB5m pixel-pitch;", "16mm working range", Gain::kDimmed, false, false},
    {102, -1, "CCD-ZUVODO:768 pixel; 63.5\xB5m pixel-pitch;", "48,8mm working range", Gain::kHidden, false, false},
    {kRestrictedCcd, -1, "CCD-ZUVODO:1280 pixel; 63.5\xB5m pixel-pitch;", "75mm working range - restricted", Gain::kHidden,
     false, true},
    {104, -1, "CCD-ZUVODO:1536 pixel; 63.5\xB5m pixel-pitch;", "97,5mm working range", Gain::kHidden, false, false},
};
constexpr CcdRow kUnknownCcd = {-1, -1, "CCD-ZUVODO: no information avialable!", nullptr, Gain::kEnabled, false,
                                false};

// The main-panel controls a board has or lacks, enabled or dimmed together
// with the gain control.
constexpr int kBoardControls[] = {PANEL_NUMAnaMode, PANEL_AnaOutput, PANEL_NUMAnaMin, PANEL_NUMAnaMax};
constexpr unsigned short kFullBoard = 100;  // all of them, but the RS-232 mode is dimmed
constexpr unsigned short kBareBoard = 400;  // none of them

const CcdRow &CcdRowFor(unsigned short type, unsigned short resolution) {
    for (const CcdRow &row : kCcdRows)
        if (row.type == type && (row.resolution < 0 || row.resolution == resolution)) return row;
    return kUnknownCcd;
}

// Pixel positions of the 256 video samples: the pixel count / 256 apart.
void FillPositions() {
    int step = 0;
    switch (ccdmaxpixel) {
        case 512: case 768: case 1024: case 1280: case 1536: step = ccdmaxpixel / 256; break;
        default: step = 1; ccdmaxpixel = kUnknownLinePixels; break;
    }
    for (int i = 0; i < kVideoSamples; ++i) xArray[i] = static_cast<double>(step) * i;
    if (ccdmaxpixel == kShiftedLinePixels) RefreshShiftedPositions();
}

void ApplyCcdRow(const CcdRow &row) {
    if (row.line0) ReplaceTextBoxLine(pPopup, POPUP_HWTEXT, 0, row.line0);
    if (row.line1) ReplaceTextBoxLine(pPopup, POPUP_HWTEXT, 1, row.line1);
    switch (row.gain) {
        case Gain::kUnchanged: break;
        case Gain::kEnabled: SetCtrlAttribute(pPopup, POPUP_NUMGain, ATTR_DIMMED, 0); break;
        case Gain::kDimmed: SetCtrlAttribute(pPopup, POPUP_NUMGain, ATTR_DIMMED, 1); break;
        case Gain::kHidden: SetCtrlAttribute(pPopup, POPUP_NUMGain, ATTR_VISIBLE, 0); break;
    }
    if (row.stripAxisToPixels)
        SetAxisScalingMode(pHandle, PANEL_STRIPCHART, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, ccdmaxpixel);
    if (row.pixelRangeBoxes) {
        SetCtrlAttribute(pPopup, POPUP_NEDITPixBeg, ATTR_VISIBLE, 1);
        SetCtrlAttribute(pPopup, POPUP_NEDITPixEnd, ATTR_VISIBLE, 1);
    }
}

void ApplyBoard() {
    if (pcbtype != kFullBoard && pcbtype != kBareBoard) return;
    const int dimmed = pcbtype == kBareBoard ? 1 : 0;
    SetCtrlAttribute(pPopup, POPUP_NUMGain, ATTR_DIMMED, dimmed);
    for (int control : kBoardControls) SetCtrlAttribute(pHandle, control, ATTR_DIMMED, dimmed);
    SetCtrlAttribute(pHandle, PANEL_NUMRs232Mode, ATTR_DIMMED, 1);
}
}  // namespace

int GetHARDWAREInfo() {
    WriteRequest(protocol::kHardware);  // pp as it stands
    const ExchangeOutcome outcome = AwaitAnswerFrame({TIMEOUT, true});
    if (outcome != kAnswered) {
        if (outcome == kTimedOut) SetStatus("Timeout-RS-232...");
        return 0;
    }
    // The four words are taken before the command word is looked at.
    ccdtype = pp[0];
    ccdmaxpixel = pp[1];
    ccdresolution = pp[2];
    pcbtype = pp[3];
    if (frame::CommandOf(szReadBuf) != protocol::kHardware) return 0;

    if (ccdtype != kRestrictedCcd) pixE = ccdmaxpixel;
    SetAxisScalingMode(pHandle, PANEL_VIDEOGRAPH, VAL_XAXIS, VAL_MANUAL, 1.0, ccdmaxpixel);  // as reported
    FillPositions();
    ApplyCcdRow(CcdRowFor(ccdtype, ccdresolution));
    ApplyBoard();
    return 1;
}

}  // namespace ravor
