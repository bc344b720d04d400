/*
 * Holds the status text in szStatus and puts it on the panel; ShowStatusText shows a text without
 * storing it, so the next ShowStatus replaces it.
 */
#include "shell/status.h"

#include "platform/userint.h"
#include "shell/RUZUROZezud20.h"

#include <cstring>

namespace ravor {

void SetStatus(const char *text) {
    if (!text) text = "";
    std::strncpy(szStatus, text, sizeof szStatus - 1);
    szStatus[sizeof szStatus - 1] = '\0';
}

void ShowStatus() { SetCtrlVal(pHandle, PANEL_STATUS, szStatus); }

void ShowStatusText(const char *text) { SetCtrlVal(pHandle, PANEL_STATUS, text); }

}  // namespace ravor
