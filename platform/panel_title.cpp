/*
 * Sets and reads the title directly on the panel's window, keeping no copy here; without a panel
 * or window it reads as empty.
 */
#include "platform/panel_title.h"

#include "platform/panel_model.h"
#include "platform/userint.h"

int SetPanelTitle(int panel, const std::string &title) {
    Panel *p = FindPanel(panel);
    if (!p || !p->window) return UIE_BadPanel;
    p->window->setWindowTitle(QString::fromStdString(title));
    return 0;
}

std::string PanelTitle(int panel) {
    const Panel *p = FindPanel(panel);
    return p && p->window ? p->window->windowTitle().toStdString() : std::string();
}
