#include "panels/status_box.h"

#include "panels/panel_ids.h"
#include "platform/userint.h"

#include <cstring>

namespace ravor {

void SetStatus(const char *text) {
    if (!text) text = "";
    std::strncpy(szStatus, text, sizeof szStatus - 1);
    szStatus[sizeof szStatus - 1] = '\0';
}

void SetStatusIf(const char *textOrNull) {
    if (textOrNull) SetStatus(textOrNull);
}

void ShowStatus() { SetCtrlVal(pHandle, PANEL_STATUS, szStatus); }

void ShowStatusText(const char *text) { SetCtrlVal(pHandle, PANEL_STATUS, text); }

}  // namespace ravor
