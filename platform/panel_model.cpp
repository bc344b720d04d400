/*
 * Holds the registered names and the loaded panels, and carries values and events between controls
 * and their widgets. The program's control names and callbacks go into two lists, which must be
 * filled before a panel that uses them is loaded, since the lookups search them by name. A value
 * is first fitted to its control by CoerceToControl and then shown by ShowValue, which silences
 * the widget so that showing it does not count as user input. Events go by handle and id, and
 * those without a matching control, panel or callback are dropped.
 */
#include "platform/panel_model.h"

#include "platform/convert.h"
#include "platform/graph_view.h"
#include "platform/numeric_indicator.h"
#include "platform/port_table.h"
#include "platform/registry.h"
#include "platform/rgb.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include <cmath>

namespace {
// A static inside the function is created at the first call, so registration works even during
// static initialisation.
std::vector<ControlBinding> &ControlNames() {
    static std::vector<ControlBinding> names;
    return names;
}
std::vector<CallbackBinding> &Callbacks() {
    static std::vector<CallbackBinding> callbacks;
    return callbacks;
}
}  // namespace

void RegisterControls(const ControlBinding *bindings, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) ControlNames().push_back(bindings[i]);
}

void RegisterCallbacks(const CallbackBinding *bindings, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Callbacks().push_back(bindings[i]);
}

// Skips entries that have no control callback, so a panel callback of the same name does not
// match. The first match wins, and found tells an unknown name apart.
CtrlCallbackPtr LookupCtrlCallback(const QString &name, bool *found) {
    for (const CallbackBinding &b : Callbacks())
        if (b.control && name == QLatin1String(b.name)) {
            *found = true;
            return b.control;
        }
    *found = false;
    return nullptr;
}

PanelCallbackPtr LookupPanelCallback(const QString &name, bool *found) {
    for (const CallbackBinding &b : Callbacks())
        if (b.panel && name == QLatin1String(b.name)) {
            *found = true;
            return b.panel;
        }
    *found = false;
    return nullptr;
}

// An id is looked up by name and resource together, so two panels may use the same control name.
// On failure *id is left untouched.
bool LookupControlId(const QString &name, int resource, int *id) {
    for (const ControlBinding &b : ControlNames())
        if (b.resource == resource && name == QLatin1String(b.name)) {
            *id = b.id;
            return true;
        }
    return false;
}

std::vector<std::pair<QString, int>> RegisteredControls(int resource) {
    std::vector<std::pair<QString, int>> out;
    for (const ControlBinding &b : ControlNames())
        if (b.resource == resource) out.emplace_back(QLatin1String(b.name), b.id);
    return out;
}

std::map<int, std::unique_ptr<Panel>> &AllPanels() {
    static std::map<int, std::unique_ptr<Panel>> panels;
    return panels;
}

Panel *FindPanel(int handle) {
    auto it = AllPanels().find(handle);
    return it == AllPanels().end() ? nullptr : it->second.get();
}

Control *FindControl(int panel, int control) {
    Panel *p = FindPanel(panel);
    if (!p) return nullptr;
    auto it = p->controls.find(control);
    return it == p->controls.end() ? nullptr : it->second.get();
}

void RaiseCtrlEvent(int panel, int control, int event) {
    Control *c = FindControl(panel, control);
    if (c && c->callback) c->callback(panel, control, event, nullptr, 0, 0);
}

void RaisePanelEvent(int panel, int event) {
    Panel *p = FindPanel(panel);
    if (p && p->callback) p->callback(panel, event, nullptr, 0, 0);
}

void PanelWindow::closeEvent(QCloseEvent *event) {
    // The panel's callback decides what a close means; the window stays.
    event->ignore();
    RaisePanelEvent(handle_, EVENT_CLOSE);
}

// Converts to the control's type first and applies the range second, so the result stays within
// min and max. NaN becomes 0 beforehand, because it would pass both range comparisons.
double CoerceToControl(const Control &c, double value) {
    if (std::isnan(value)) value = 0.0;
    switch (c.type) {
        case CtrlType::U16: value = ClampToInt<unsigned short>(value); break;
        case CtrlType::Int: value = ClampToInt<int>(value); break;
        case CtrlType::UInt: value = ClampToInt<unsigned int>(value); break;
        // The clamp keeps the cast within what a float can hold, and the cast leaves float
        // precision: 0.1 comes back as about 0.100000001.
        case CtrlType::Float: value = static_cast<double>(static_cast<float>(
                                  std::clamp(value, -3.4e38, 3.4e38))); break;
        default: break;
    }
    if (value < c.min) value = c.min;
    if (value > c.max) value = c.max;
    return value;
}

void ShowValue(Control &c) {
    if (!c.widget) return;
    // Without this a spin box would report its rounded number as user input: 0.12345 shown with 3
    // decimals would overwrite the stored value with 0.123 and raise an event.
    QSignalBlocker block(c.widget);
    switch (c.kind) {
        case CtrlKind::Numeric:
            // A numeric control is either a readout or a spin box, and the cast tells which.
            if (auto *readout = qobject_cast<NumericIndicator *>(c.widget)) readout->setNumber(c.value);
            else static_cast<QDoubleSpinBox *>(c.widget)->setValue(c.value);
            break;
        case CtrlKind::Ring: {
            auto *box = static_cast<QComboBox *>(c.widget);
            // If no item has the value, the box keeps its current choice.
            for (std::size_t i = 0; i < c.items.size(); ++i)
                if (c.items[i].second == c.value) box->setCurrentIndex(static_cast<int>(i));
            ShowChoiceAsToolTip(box);  // no signal here
            break;
        }
        case CtrlKind::Toggle:
        case CtrlKind::Radio:
        case CtrlKind::Check:
            static_cast<QAbstractButton *>(c.widget)->setChecked(c.value != 0.0);
            break;
        default:
            break;
    }
}

void RefreshPortItems(Control &c) {
    if (!c.portList) return;
    c.items.clear();
    for (const PortEntry &p : PortTable()) c.items.emplace_back(p.label, p.number);
    bool listed = false;
    // With ports 1 and 4 in the table and 3 as the value, nothing matches and COM3 is appended
    // below.
    for (const auto &item : c.items) listed |= item.second == c.value;
    // The port in use stays selectable even when the system no longer lists it.
    if (!listed) c.items.emplace_back(QStringLiteral("COM%1 (not present)").arg(c.value), c.value);
    ShowRingItems(c);
    // Refilling the box loses its selection, so the stored value has to be selected again.
    ShowValue(c);
}

void ShowRingItems(Control &c) {
    auto *box = static_cast<QComboBox *>(c.widget);
    {
        // Clearing and filling change the current index, which would otherwise signal a choice
        // nobody made.
        QSignalBlocker block(box);
        box->clear();
        for (const auto &item : c.items) {
            box->addItem(item.first);
            box->setItemData(box->count() - 1, item.first, Qt::ToolTipRole);
        }
    }
    ShowChoiceAsToolTip(box);
}

void ShowChoiceAsToolTip(QComboBox *box) { box->setToolTip(box->currentText()); }

void ShowTextMessage(QLabel &label, const QString &text) {
    label.setText(text);
    // A description equal to the name would make a screen reader say the same text twice.
    label.setAccessibleDescription(text == label.accessibleName() ? QString() : text);
}

void SetBackground(QWidget *w, int color) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Rgb(color));
    w->setPalette(p);
    // A child widget does not paint its Window colour unless it is told to fill its background.
    w->setAutoFillBackground(true);
}

void SetTextColor(QWidget *w, int color) {
    QPalette p = w->palette();
    // Labels and readouts draw with WindowText and push buttons with ButtonText, so setting both
    // covers either.
    p.setColor(QPalette::WindowText, Rgb(color));
    p.setColor(QPalette::ButtonText, Rgb(color));
    w->setPalette(p);
}
