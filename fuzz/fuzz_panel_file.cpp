// The panel file over any text: the check that decides what gets built
// (ReadPanelPlan), against the control and callback names the program
// registers, and then building what it accepted, offscreen.
#include "fuzz/fuzz_check.h"
#include "platform/graph_view.h"
#include "platform/numeric_indicator.h"
#include "platform/panel_file.h"
#include "platform/panel_model.h"
#include "platform/panel_plan.h"
#include "platform/registry.h"
#include "platform/userint.h"
#include "panels/panel_ids.h"
#include "shell/callback_names.h"
#include "shell/panel_names.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <set>

namespace {

// The program's callback names, bound to stand-ins: only whether a name is
// known matters here.
int StandInControl(int, int, int, void *, int, int) { return 0; }
int StandInPanel(int, int, void *, int, int) { return 0; }
#define RAVOR_STAND_IN_PANEL(name) {#name, nullptr, StandInPanel},
#define RAVOR_STAND_IN_CONTROL(name) {#name, StandInControl, nullptr},
const CallbackBinding kStandIns[] = {RAVOR_PANEL_CALLBACKS(RAVOR_STAND_IN_PANEL)
                                         RAVOR_CONTROL_CALLBACKS(RAVOR_STAND_IN_CONTROL)};
#undef RAVOR_STAND_IN_PANEL
#undef RAVOR_STAND_IN_CONTROL

bool Anonymous(CtrlKind kind) { return kind == CtrlKind::Decoration || kind == CtrlKind::TextMsg; }

// What was accepted is what the program registered, each control once, and
// every control the program needs is there.
void CheckPlan(const PanelPlan &plan, int resource) {
    FUZZ_CHECK(plan.resource == resource);
    std::set<int> ids;
    for (const ControlPlan &c : plan.controls) {
        FUZZ_CHECK(ids.insert(c.id).second);
        if (c.name.isEmpty()) {
            FUZZ_CHECK(Anonymous(c.kind));
            FUZZ_CHECK(c.id >= 10000 && c.id < plan.nextDynamicId);
        } else {
            int id = 0;
            FUZZ_CHECK(LookupControlId(c.name, resource, &id) && id == c.id);
        }
        FUZZ_CHECK(c.callback != nullptr || c.entry.value("callback").toString().isEmpty());
        if (c.kind == CtrlKind::Numeric) FUZZ_CHECK(!std::isnan(c.min) && !std::isnan(c.max) && c.min <= c.max);
        if (c.kind == CtrlKind::Ring) FUZZ_CHECK(c.portList || !c.items.empty());
    }
    for (const auto &[name, id] : RegisteredControls(resource)) FUZZ_CHECK(ids.count(id) == 1);
}

// What the file asks for, cut to what a widget takes.
int Asked(const ControlPlan &c, const char *key, int fallback, int least, int most) {
    return std::clamp(c.entry.value(QLatin1String(key)).toInt(fallback), least, most);
}

// The built panel holds exactly the accepted controls, each with its widget,
// a value its control can hold, and no more plot parts or digits than its
// widget takes, however large the numbers in the file.
void CheckBuilt(int handle, const PanelPlan &plan) {
    const Panel *panel = FindPanel(handle);
    FUZZ_CHECK(panel && panel->window);
    FUZZ_CHECK(panel->controls.size() == plan.controls.size());
    for (const ControlPlan &c : plan.controls) {
        const Control *control = FindControl(handle, c.id);
        FUZZ_CHECK(control && control->widget && control->kind == c.kind);
        FUZZ_CHECK(!std::isnan(control->value) && control->value >= c.min && control->value <= c.max);
        if (c.kind == CtrlKind::Ring) FUZZ_CHECK(!control->items.empty());
        if (c.kind == CtrlKind::Graph)
            FUZZ_CHECK(control->graph && control->graph->cursorCount() == Asked(c, "cursors", 0, 0, GraphView::kMaxCursors));
        if (c.kind == CtrlKind::StripChart) {
            FUZZ_CHECK(control->strip);
            FUZZ_CHECK(control->strip->traceCount() == Asked(c, "traces", 1, 1, StripChartView::kMaxTraces));
            FUZZ_CHECK(control->strip->pointsPerScreen() ==
                       Asked(c, "points", 100, StripChartView::kMinPoints, StripChartView::kMaxPoints));
        }
        if (const auto *readout = qobject_cast<const NumericIndicator *>(control->widget))
            FUZZ_CHECK(readout->decimals() >= 0 && readout->decimals() <= NumericIndicator::kMaxDecimals);
    }
}

}  // namespace

// Fontconfig's patterns, which Qt's font database keeps to the end, are
// not this program's leaks.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_panel_file";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives until the process ends, as in the program
    ravor::RegisterControlNames();
    RegisterCallbacks(kStandIns, std::size(kStandIns));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (int resource : {ravor::kMainPanelResource, ravor::kPopupPanelResource}) {
        PanelPlan plan;
        QString error;
        const int result = ReadPanelPlan(text, QStringLiteral("panel file"), resource, &plan, &error);
        if (result < 0) {
            FUZZ_CHECK(result == UIE_BadFile || result == UIE_BadPanel || result == UIE_BadControl);
            FUZZ_CHECK(!error.isEmpty());
            continue;
        }
        FUZZ_CHECK(result == 0);
        CheckPlan(plan, resource);
        const int handle = BuildPanel(plan);
        CheckBuilt(handle, plan);
        FUZZ_CHECK(DiscardPanel(handle) == 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return 0;
}
