// Start-up, defaults and shutdown.
#include "link/com232.h"
#include "parameters/target.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "shell/RUZUROZezud20.h"

#include <cstring>

namespace ravor {

int WinMain(int argc, char **argv) {
    if (InitCVIRTE(argc, argv) < 0) return -1;
    RegisterPanelNames();
    if ((pHandle = LoadPanel(0, kPanelFile, kMainPanelResource)) < 0) return -1;
    if ((pPopup = LoadPanel(0, kPanelFile, kPopupPanelResource)) < 0) return -1;
    GetProjectDir(proj_dir, sizeof proj_dir);
    InitVars();
    InitRS232(com);  // before any window is visible
    DisplayPanel(pHandle);
    RunUserInterface();
    CloseCom(com);
    DiscardPanel(pPopup);
    DiscardPanel(pHandle);
    return 0;
}

void InitVars() {
    power = 500;
    rs232Mode = 0;
    vThd = 512;
    anaMode = 0;
    polarity = 1;
    eMode = 1;
    eBeg = 1;
    eEnd = 1024;
    tVal = 512;
    tTol = 100;
    iGain = 1;
    eHardware = 1;
    slope = 4200;
    intersect = 9950;
    pixB = 1;
    pixE = 1024;
    com = 1;
    sync = 0x55;
    order = 1;
    target = RAM;
    rx_flag = 0;
    stop_flag = 1;
    ccdmaxpixel = 1024;
    pcbtype = 0;

    SetStatus("InitVars");
    ShowStatus();

    std::strcpy(szSoftVersion, "Version 2.01");
    std::strcpy(szSoftName, "VIVOZI-Ravor");
}

}  // namespace ravor
