/*
 * Looks up a panel or control by handle and id and reads from its widget or chart, giving null, an
 * empty list or -1 when the lookup fails or the control has no such chart.
 */
#include "platform/observe.h"

#include "platform/panel_model.h"

QWidget *GetPanelWidget(int panel) {
    Panel *p = FindPanel(panel);
    return p ? p->window : nullptr;
}

QWidget *GetCtrlWidget(int panel, int control) {
    Control *c = FindControl(panel, control);
    return c ? c->widget : nullptr;
}

std::vector<PlotInfo> GetGraphPlots(int panel, int control) {
    Control *c = FindControl(panel, control);
    return c && c->graph ? c->graph->plots() : std::vector<PlotInfo>{};
}

std::vector<double> GetStripChartTrace(int panel, int control, int trace) {
    Control *c = FindControl(panel, control);
    return c && c->strip ? c->strip->visible(trace) : std::vector<double>{};
}

int GetTraceColor(int panel, int control, int trace) {
    Control *c = FindControl(panel, control);
    // The strip pointer is set for strip charts only.
    return c && c->strip ? c->strip->traceColor(trace) : -1;
}
