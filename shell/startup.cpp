// Start-up, defaults and shutdown.
#include "link/com232.h"
#include "live/graph_export.h"
#include "live/gui.h"
#include "live/playback.h"
#include "live/statistics_window.h"
#include "panels/status_history.h"
#include "parameters/parameters.h"
#include "platform/port_trace.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "program_info.h"
#include "shell/RUZUROZezud20.h"
#include "shell/command_line.h"
#include "shell/logo.h"
#include "shell/sensor_port.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace ravor {

namespace {
constexpr double kStartPixelStep = 4.0;  // 256 samples over a 1024-pixel line

// The panel's start values become the parameter set (the defaults survive
// only where the panel starts with them), and the bar graph and the video
// positions get their first content.
void PreparePanels() {
    GetPanelValues();
    DeleteGraphPlot(pHandle, PANEL_BARGRAPH, VAL_ALL_PLOTS, VAL_IMMEDIATE_DRAW);
    SetBarCursor(kPositionCursor, tVal, kTopCursorHeight);
    PlotEdgeLimitCursors(kTopCursorHeight);
    PlotToleranceBand();
    for (int i = 0; i < kVideoSamples; ++i) {
        xArray[i] = kStartPixelStep * i;
        thdArray[i] = vThd;
    }
}
}  // namespace

int WinMain(int argc, char **argv) {
    CommandLine options;
    if (const std::optional<int> exitCode = ReadCommandLine(argc, argv, &options)) return *exitCode;
    const struct TraceEnd {
        ~TraceEnd() { StopPortTrace(); }
    } traceEnd;
    // The arguments are all read: Qt sees none of them (a trace file named
    // "-reverse" must not turn the panels round).
    if (InitCVIRTE(argc > 0 ? 1 : 0, argv) < 0) return -1;
    RegisterPanelNames();
    if ((pHandle = LoadPanel(0, kPanelFile, kMainPanelResource)) < 0) return -1;
    if ((pPopup = LoadPanel(0, kPanelFile, kPopupPanelResource)) < 0) return -1;
    GetProjectDir(proj_dir, sizeof proj_dir);
    InstallGraphExport();
    OfferStatistics();  // adds to the graphs' menus
    OfferPlayback();
    OfferStatusHistory();
    InitVars();
    if (options.port > 0) {
        com = options.port;
        SetCtrlVal(pHandle, PANEL_DropDCom, com);  // the selector shows the port in use
    }
    InitRS232(com);  // before any window is visible
    DisplayPanel(pHandle);
    RunUserInterface();
    CloseCom(com);
    DiscardPanel(pPopup);
    DiscardPanel(pHandle);
    return 0;
}

void InitVars() {
    for (int word = 0; word < PNUM; ++word) ParameterVariable(word) = protocol::kFactoryParameters[word];
    com = 1;
    sync = protocol::kRequestSync;
    order = protocol::kWriteRam;
    target = RAM;
    rx_flag = 0;
    stop_flag = 1;
    ccdmaxpixel = 1024;
    pcbtype = 0;

    SetStatus("InitVars");
    ShowStatus();

    std::snprintf(szSoftVersion, sizeof szSoftVersion, "Version %s", program_info::kVersion);
    std::strcpy(szSoftName, "VIVOZI-Ravor");

    ShowLogo(kBrandCode);
    PreparePanels();
}

}  // namespace ravor
