/*
 * Turns each text the status box hands over from Windows-1252 into one string that goes to both
 * the history and the port trace, while the context menu entry and the shortcut share one function
 * that opens the list.
 */
#include "panels/status_history.h"

#include "panels/panel_ids.h"
#include "platform/context_menu.h"
#include "platform/panel_shortcut.h"
#include "platform/port_trace.h"
#include "platform/text_codec.h"
#include "platform/text_history.h"
#include "platform/text_history_window.h"

namespace ravor {

TextHistory &StatusHistory() {
    // Built on the first call, so a text noted before the menu and keys are set up is kept too.
    static TextHistory history(kStatusHistoryTexts);
    return history;
}

void NoteStatusText(const char *text) {
    const QString shown = FromCp1252(text);
    StatusHistory().Add(shown);
    TraceNote("status", shown);
}

void ShowStatusHistory() { ShowTextHistory(pHandle, StatusHistory(), QStringLiteral("Status history")); }

void OfferStatusHistory() {
    SetCtrlContextMenu(pHandle, PANEL_STATUS, {{kStatusHistoryMenuText, ShowStatusHistory}});
    // Both handles are read at this moment; a panel loaded afterwards would not get the key.
    for (const int panel : {pHandle, pPopup}) SetPanelShortcut(panel, kStatusHistoryKeys, ShowStatusHistory);
}

}  // namespace ravor
