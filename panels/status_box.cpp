#include "panels/status_box.h"

#include "panels/panel_ids.h"
#include "panels/status_history.h"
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

void ShowStatusText(const char *text) {
    // The one place that sets the status box: what it shows is kept.
    if (SetCtrlVal(pHandle, PANEL_STATUS, text) == 0) NoteStatusText(text);
}

void ShowStatus() { ShowStatusText(szStatus); }

}  // namespace ravor
