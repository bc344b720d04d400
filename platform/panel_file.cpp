/*
 * Turns a checked panel plan into live Qt widgets and the Panel and Control records behind them.
 * LoadPanelFromFile reads the file and has it parsed into a plan, and BuildPanel registers the
 * panel and lets a Builder add the controls one at a time: makeWidget creates and wires the
 * widget, place sets its geometry, look and caption. User actions travel the other way, from a Qt
 * signal through a lambda that stores the new value and then raises an event to the control's
 * callback. The lambdas keep the handle and id and look the control up each time.
 */
#include "platform/panel_file.h"

#include "platform/accessibility.h"
#include "platform/convert.h"
#include "platform/graph_view.h"
#include "platform/numeric_indicator.h"
#include "platform/panel_model.h"
#include "platform/panel_plan.h"
#include "platform/panel_widgets.h"
#include "platform/port_table.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <functional>

namespace {

// Accepts a JSON number, cut to its low 24 bits, or a string of '#' and hex digits: "#FF8000"
// gives 0xFF8000. A missing value, a string without '#' or one that does not parse gives the
// fallback.
int ParseColor(const QJsonValue &v, int fallback) {
    if (v.isDouble()) return v.toInt() & 0xFFFFFF;
    const QString s = v.toString();
    bool ok = false;
    const int c = s.startsWith('#') ? s.mid(1).toInt(&ok, 16) : 0;
    return ok ? c : fallback;
}

class PortAwareComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Runs at the start of showPopup, while the list can still be refilled; an empty function is
    // skipped.
    std::function<void()> beforePopup;
    void showPopup() override {
        // This has to come before the width is measured, as it may put longer items into the list.
        if (beforePopup) beforePopup();
        // Long device paths show whole in the list, however narrow the box.
        view()->setMinimumWidth(view()->sizeHintForColumn(0) + 24);
        QComboBox::showPopup();
    }
};

// Adds controls to one panel, whose window must already exist because it is the parent of every
// widget made here.
class Builder {
public:
    explicit Builder(Panel &panel) : panel_(panel) {}

    // Copies the plan into a new Control and gives it a widget. makeWidget must run before place,
    // which needs c.widget and its size hint. The control joins the panel's map last, so until
    // then FindControl does not know it and an event for it would reach no callback.
    void add(const ControlPlan &plan) {
        auto c = std::make_unique<Control>();
        c->id = plan.id;
        c->name = plan.name;
        c->kind = plan.kind;
        c->type = plan.type;
        c->min = plan.min;
        c->max = plan.max;
        c->indicator = plan.indicator;
        c->portList = plan.portList;
        c->items = plan.items;
        c->callback = plan.callback;
        makeWidget(*c, plan.entry);
        place(*c, plan.entry);
        panel_.controls.emplace(c->id, std::move(c));
    }

private:
    // Each case creates one widget and leaves it in c.widget; the common steps after the switch
    // use that pointer without a test, so a new kind must set it too.
    void makeWidget(Control &c, const QJsonObject &o) {
        QWidget *parent = panel_.window;
        const QString caption = o.value("caption").toString();
        const int handle = panel_.handle, id = c.id;
        switch (c.kind) {
            case CtrlKind::Numeric: {
                const bool integral = c.type != CtrlType::Float && c.type != CtrlType::Double;
                // A type other than float or double shows no decimals unless the file gives a
                // precision; float and double show 3.
                const int decimals = o.value("precision").toInt(integral ? 0 : 3);
                if (c.indicator) {
                    auto *readout = new NumericIndicator(decimals, parent);
                    // The readout only reports this range to assistive technology and does not
                    // limit what it shows.
                    readout->setRange(c.min, c.max);
                    c.widget = readout;
                    break;
                }
                auto *box = new PanelSpinBox(parent);
                // The decimals go before the range, because the spin box rounds its limits to the
                // decimals it has at that moment. With the default of 2, a minimum of 0.001 would
                // become 0.
                box->setDecimals(decimals);
                box->setRange(c.min, c.max);
                box->setAlignment(Qt::AlignRight);
                box->setKeyboardTracking(true);
                // With keyboard tracking on, this fires while the user types, whereas the commit
                // below waits for Enter or the loss of focus. The value is stored before the event
                // so that the callback reads the new one.
                QObject::connect(box, &QDoubleSpinBox::valueChanged, box, [handle, id](double v) {
                    if (Control *ctl = FindControl(handle, id)) {
                        ctl->value = CoerceToControl(*ctl, v);
                        RaiseCtrlEvent(handle, id, EVENT_VAL_CHANGED);
                    }
                });
                QObject::connect(box, &QDoubleSpinBox::editingFinished, box,
                                 [handle, id] { RaiseCtrlEvent(handle, id, EVENT_COMMIT); });
                c.widget = box;
                break;
            }
            case CtrlKind::String: {
                auto *line = new QLineEdit(parent);
                line->setReadOnly(c.indicator);
                line->setText(o.value("value").toString());
                // textEdited reports only the user's typing, so a setText from the program raises
                // no event.
                QObject::connect(line, &QLineEdit::textEdited, line,
                                 [handle, id] { RaiseCtrlEvent(handle, id, EVENT_VAL_CHANGED); });
                QObject::connect(line, &QLineEdit::editingFinished, line,
                                 [handle, id] { RaiseCtrlEvent(handle, id, EVENT_COMMIT); });
                c.widget = line;
                break;
            }
            case CtrlKind::Ring: {
                auto *box = new PortAwareComboBox(parent);
                if (c.portList) {
                    // The list follows the port table each time it opens, so
                    // an adapter plugged in after start can be chosen.
                    c.value = o.value("value").toDouble(1);
                    // The control is looked up when the list opens, not captured, so the lambda
                    // holds no pointer that could outlive it.
                    box->beforePopup = [handle, id] {
                        if (Control *ctl = FindControl(handle, id)) RefreshPortItems(*ctl);
                    };
                    for (const PortEntry &p : PortTable()) c.items.emplace_back(p.label, p.number);
                    // Keeps the ring from being empty. Its value 1 matches the default of c.value
                    // above, so the entry shows as the choice.
                    if (c.items.empty()) c.items.emplace_back(QStringLiteral("COM1 (no serial port)"), 1);
                }
                c.widget = box;
                // Reads c.widget, so it has to follow the assignment. ShowValue, after the switch,
                // then selects the item that matches the value.
                ShowRingItems(c);
                QObject::connect(box, &QComboBox::currentIndexChanged, box, [box] { ShowChoiceAsToolTip(box); });
                // A ring reports a user's choice as one commit, so that work
                // bound to the choice runs once.
                QObject::connect(box, &QComboBox::activated, box, [handle, id](int index) {
                    Control *ctl = FindControl(handle, id);
                    // The box rows and c.items share one order, so the row number is the item
                    // index; -1 or a row past the end is ignored.
                    if (!ctl || index < 0 || index >= static_cast<int>(ctl->items.size())) return;
                    ctl->value = ctl->items[static_cast<std::size_t>(index)].second;
                    RaiseCtrlEvent(handle, id, EVENT_COMMIT);
                });
                break;
            }
            case CtrlKind::Command: {
                auto *button = new PanelPushButton(caption, parent);
                // pressed comes as the button goes down and clicked when the click completes, so
                // one full click gives EVENT_LEFT_CLICK and then EVENT_COMMIT.
                QObject::connect(button, &QPushButton::pressed, button,
                                 [handle, id] { RaiseCtrlEvent(handle, id, EVENT_LEFT_CLICK); });
                QObject::connect(button, &QPushButton::clicked, button,
                                 [handle, id] { RaiseCtrlEvent(handle, id, EVENT_COMMIT); });
                c.widget = button;
                break;
            }
            case CtrlKind::Toggle: case CtrlKind::Radio: case CtrlKind::Check: {
                QAbstractButton *button = nullptr;
                if (c.kind == CtrlKind::Toggle) button = new PanelPushButton(caption, parent);
                else if (c.kind == CtrlKind::Radio) button = new PanelRadioButton(caption, parent);
                else button = new PanelCheckBox(caption, parent);
                // A push button is not checkable by default, and without this ShowValue's
                // setChecked would have no effect on a toggle.
                button->setCheckable(true);
                button->setAutoExclusive(false);  // the program keeps radio groups itself
                // The state is stored first, so the callback sees it in both events.
                QObject::connect(button, &QAbstractButton::clicked, button, [handle, id](bool on) {
                    if (Control *ctl = FindControl(handle, id)) ctl->value = on ? 1 : 0;
                    RaiseCtrlEvent(handle, id, EVENT_VAL_CHANGED);
                    RaiseCtrlEvent(handle, id, EVENT_COMMIT);
                });
                c.widget = button;
                break;
            }
            case CtrlKind::TextBox: {
                auto *box = new QPlainTextEdit(parent);
                // A text box shows what the program writes into it (the
                // sensor's description) and takes no typing, marked as an
                // indicator in the panel file or not.
                box->setReadOnly(true);
                QStringList lines;
                for (const QJsonValue &l : o.value("lines").toArray()) lines << l.toString();
                box->setPlainText(lines.join('\n'));
                c.widget = box;
                break;
            }
            case CtrlKind::TextMsg: {
                // The caption stands in when the file gives no string as the value.
                auto *label = new QLabel(o.value("value").toString(caption), parent);
                // Otherwise Qt would guess the format, and a text that looks like markup would be
                // rendered as such.
                label->setTextFormat(Qt::PlainText);
                c.widget = label;
                break;
            }
            case CtrlKind::Picture: {
                auto *label = new QLabel(parent);
                label->setAlignment(Qt::AlignCenter);
                c.widget = label;
                break;
            }
            case CtrlKind::Decoration: {
                auto *frame = new QFrame(parent);
                SetBackground(frame, ParseColor(o.value("color"), 0xD8DCE2));
                c.widget = frame;
                break;
            }
            case CtrlKind::Graph: {
                auto *graph = new GraphView(o.value("cursors").toInt(0), parent);
                const QJsonArray colors = o.value("cursorColors").toArray();
                // Cursors are numbered from 1 while the JSON array starts at 0: the first colour
                // goes to cursor 1. An unreadable colour becomes black.
                for (int i = 0; i < colors.size(); ++i) graph->setCursorColor(i + 1, ParseColor(colors.at(i), 0));
                graph->setRange(VAL_XAXIS, o.value("xmin").toDouble(0), o.value("xmax").toDouble(100));
                graph->setRange(VAL_LEFT_YAXIS, o.value("ymin").toDouble(0), o.value("ymax").toDouble(100));
                graph->xAxis->setLabel(o.value("xlabel").toString());
                graph->yAxis->setLabel(o.value("ylabel").toString());
                // Both pointers name the same object: graph gives the plot functions its own type,
                // widget serves the code common to all kinds.
                c.graph = graph;
                c.widget = graph;
                break;
            }
            case CtrlKind::StripChart: {
                auto *strip = new StripChartView(o.value("traces").toInt(1), o.value("points").toInt(100), parent);
                strip->setRange(o.value("ymin").toDouble(0), o.value("ymax").toDouble(100));
                strip->xAxis->setLabel(o.value("xlabel").toString());
                strip->yAxis->setLabel(o.value("ylabel").toString());
                c.strip = strip;
                c.widget = strip;
                break;
            }
        }
        // Must come before ShowTextMessage, which compares the text with this name to decide
        // whether a description is needed.
        c.widget->setAccessibleName(caption);
        if (auto *label = qobject_cast<QLabel *>(c.widget); label && c.kind == CtrlKind::TextMsg)
            ShowTextMessage(*label, label->text());
        // The start value passes through the same type and range limits as a typed one: 150 in a
        // control with a maximum of 100 starts at 100. Text controls took their string in the
        // switch.
        if (o.contains("value") && c.type != CtrlType::Text) c.value = CoerceToControl(c, o.value("value").toDouble());
        ShowValue(c);
    }

    // Applies the parts of the entry that work alike for all kinds. It runs after the value is
    // shown, so a size hint used for a missing width or height already counts the content.
    void place(Control &c, const QJsonObject &o) {
        const int left = o.value("left").toInt(), top = o.value("top").toInt();
        const int width = o.value("width").toInt(c.widget->sizeHint().width());
        const int height = o.value("height").toInt(c.widget->sizeHint().height());
        c.widget->setGeometry(left, top, width, height);

        if (o.contains("pointSize") || o.contains("bold")) {
            QFont f = c.widget->font();
            if (o.contains("pointSize")) f.setPointSize(o.value("pointSize").toInt());
            // An entry with a pointSize but no bold gets normal weight, even a readout, which
            // starts out bold.
            f.setBold(o.value("bold").toBool(false));
            c.widget->setFont(f);
        }
        if (o.contains("textColor")) SetTextColor(c.widget, ParseColor(o.value("textColor"), 0));

        // These kinds have no place for a caption of their own and get a separate label; buttons
        // and text messages carry the text themselves.
        const bool ownsCaption = c.kind == CtrlKind::Numeric || c.kind == CtrlKind::String ||
                                 c.kind == CtrlKind::Ring || c.kind == CtrlKind::TextBox ||
                                 c.kind == CtrlKind::Graph || c.kind == CtrlKind::StripChart;
        const QString caption = o.value("caption").toString();
        const QString pos = o.value("captionPos").toString("top");
        if (ownsCaption && !caption.isEmpty() && pos != QLatin1String("none")) {
            c.caption = new QLabel(caption, panel_.window);
            c.caption->setBuddy(c.widget);
            if (pos == QLatin1String("left")) {
                // The label ends 6 pixels before the control: with left 200 and the default width
                // of 110 it starts at 84.
                const int w = o.value("captionWidth").toInt(110);
                c.caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                c.caption->setGeometry(left - w - 6, top, w, height);
            } else {
                // Any position other than left or none lands here. The label is 16 high and starts
                // 17 above the control, which leaves one pixel between them, and it is at least
                // 160 wide so that a narrow control does not cut its caption.
                c.caption->setGeometry(left, top - 17, std::max(width, 160), 16);
            }
        }
        const bool dimmed = o.value("dimmed").toBool(false), visible = o.value("visible").toBool(true);
        // The caption label is a sibling of the widget, not its child, so it has to be dimmed and
        // hidden separately.
        c.widget->setEnabled(!dimmed);
        if (c.caption) c.caption->setEnabled(!dimmed);
        c.widget->setVisible(visible);
        if (c.caption) c.caption->setVisible(visible);
    }

    Panel &panel_;
};

}  // namespace

int BuildPanel(const PanelPlan &plan) {
    InstallAccessibility();
    auto &panels = AllPanels();
    // One above the highest handle in use, as the map is sorted: 1, 2 and 5 give 6. Handles start
    // at 1, so they cannot be confused with the negative error codes.
    const int handle = panels.empty() ? 1 : panels.rbegin()->first + 1;
    auto panel = std::make_unique<Panel>();
    panel->handle = handle;
    panel->resource = plan.resource;
    panel->callback = plan.callback;
    panel->nextDynamicId = plan.nextDynamicId;
    // Made without a parent, so it is a top-level window and stays hidden until it is shown.
    panel->window = new PanelWindow(handle);
    panel->window->setWindowTitle(plan.title);
    panel->window->setFixedSize(plan.width, plan.height);
    panel->window->setAccessibleName(plan.title);

    // The widgets are made in the panel file's order, which is also their tab
    // order: the file lists the controls group by group, in the order the
    // panel reads (position alone would jump between the panel's columns).
    // Register first so that the widgets' event handlers can find the panel.
    Panel *raw = panel.get();
    // The map takes over the unique_ptr but the Panel itself does not move, so raw stays valid for
    // the builder.
    panels.emplace(handle, std::move(panel));
    Builder builder(*raw);
    for (const ControlPlan &c : plan.controls) builder.add(c);
    return handle;
}

// error must not be null, since a failed open writes through it. On any failure no panel is
// registered and no handle is used up.
int LoadPanelFromFile(const QString &path, int resource, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return UIE_BadFile;
    }
    PanelPlan plan;
    const int result = ReadPanelPlan(file.readAll(), path, resource, &plan, error);
    return result < 0 ? result : BuildPanel(plan);
}
