// Callbacks of the two panels and of the Para II toggle.
#include "link/request_exchange.h"
#include "link/serial_link.h"
#include "live/gui.h"
#include "live/playback.h"
#include "live/record.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "shell/RUZUROZezud20.h"

namespace ravor {

int CC_PANEL(int, int event, void *, int, int) {
    if (event == EVENT_CLOSE) {
        stop_flag = 1;
        CloseCom(com);
        LineChanged();  // a loop still waiting for an answer on it stops waiting
        EndRecording();
        StopPlayback();
        QuitUserInterface(0);
    }
    return 0;
}

int CC_POPUP(int panel, int event, void *, int, int) {
    if (event == EVENT_CLOSE) {
        stop_flag = 1;
        HidePanel(panel);  // kept for the next time the toggle shows it
        SetCtrlVal(pHandle, PANEL_TOGGBTN_ParaII, 0);
    }
    return 0;
}

int CC_TOGGBTN_ParaII(int panel, int control, int event, void *, int, int) {
    if (event == EVENT_COMMIT) {
        int on = 0;
        GetCtrlVal(panel, control, &on);
        if (on == 0) HidePanel(pPopup);
        else DisplayPanel(pPopup);
    }
    return 0;
}

}  // namespace ravor
