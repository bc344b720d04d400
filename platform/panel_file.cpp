#include "platform/panel_file.h"

#include "platform/accessibility.h"
#include "platform/convert.h"
#include "platform/graph_view.h"
#include "platform/numeric_indicator.h"
#include "platform/panel_model.h"
#include "platform/panel_widgets.h"
#include "platform/port_table.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <functional>
#include <limits>

namespace {

struct KindName { const char *name; CtrlKind kind; };
constexpr KindName kKinds[] = {
    {"numeric", CtrlKind::Numeric}, {"string", CtrlKind::String},   {"ring", CtrlKind::Ring},
    {"command", CtrlKind::Command}, {"toggle", CtrlKind::Toggle},   {"radio", CtrlKind::Radio},
    {"check", CtrlKind::Check},     {"textbox", CtrlKind::TextBox}, {"textmsg", CtrlKind::TextMsg},
    {"picture", CtrlKind::Picture}, {"decoration", CtrlKind::Decoration},
    {"graph", CtrlKind::Graph},     {"stripchart", CtrlKind::StripChart},
};

struct TypeName { const char *name; CtrlType type; double min, max; };
constexpr TypeName kTypes[] = {
    {"u16", CtrlType::U16, 0, 65535},
    {"int", CtrlType::Int, -2147483648.0, 2147483647.0},
    {"uint", CtrlType::UInt, 0, 4294967295.0},
    {"float", CtrlType::Float, -3.4e38, 3.4e38},
    {"double", CtrlType::Double, -1.7e308, 1.7e308},
};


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
    std::function<void()> beforePopup;
    void showPopup() override {
        if (beforePopup) beforePopup();
        // Long device paths show whole in the list, however narrow the box.
        view()->setMinimumWidth(view()->sizeHintForColumn(0) + 24);
        QComboBox::showPopup();
    }
};

class Builder {
public:
    Builder(Panel &panel, QString *error) : panel_(panel), error_(error) {}

    bool add(const QJsonObject &o) {
        auto c = std::make_unique<Control>();
        const QString kindName = o.value("kind").toString();
        bool kindKnown = false;
        for (const KindName &k : kKinds)
            if (kindName == QLatin1String(k.name)) { c->kind = k.kind; kindKnown = true; }
        if (!kindKnown) return fail(QStringLiteral("unknown control kind \"%1\"").arg(kindName));

        c->name = o.value("name").toString();
        if (c->name.isEmpty()) {
            // Decorations and labels may stay anonymous; anything the user can
            // operate must be known to the program.
            if (c->kind != CtrlKind::Decoration && c->kind != CtrlKind::TextMsg)
                return fail(QStringLiteral("a %1 control without a name").arg(kindName));
            c->id = panel_.nextDynamicId++;
        } else if (!LookupControlId(c->name, panel_.resource, &c->id)) {
            return fail(QStringLiteral("unknown control \"%1\"").arg(c->name));
        } else if (panel_.controls.count(c->id)) {
            return fail(QStringLiteral("control \"%1\" appears twice").arg(c->name));
        }

        const QString cb = o.value("callback").toString();
        if (!cb.isEmpty()) {
            bool found = false;
            c->callback = LookupCtrlCallback(cb, &found);
            if (!found) return fail(QStringLiteral("unknown callback \"%1\"").arg(cb));
        }

        if (!configureType(*c, o)) return false;
        if (!makeWidget(*c, o)) return false;
        place(*c, o);
        panel_.controls.emplace(c->id, std::move(c));
        return true;
    }

private:
    bool fail(const QString &why) {
        *error_ = why;
        return false;
    }

    bool configureType(Control &c, const QJsonObject &o) {
        switch (c.kind) {
            case CtrlKind::Numeric: {
                const QString t = o.value("type").toString("int");
                bool known = false;
                for (const TypeName &tn : kTypes)
                    if (t == QLatin1String(tn.name)) {
                        c.type = tn.type;
                        c.min = o.value("min").toDouble(tn.min);
                        c.max = o.value("max").toDouble(tn.max);
                        known = true;
                    }
                if (!known) return fail(QStringLiteral("unknown value type \"%1\" of \"%2\"").arg(t, c.name));
                if (c.min > c.max) return fail(QStringLiteral("min above max in \"%1\"").arg(c.name));
                break;
            }
            case CtrlKind::Ring: case CtrlKind::Toggle: case CtrlKind::Radio: case CtrlKind::Check:
                c.type = CtrlType::Int;
                break;
            case CtrlKind::String: case CtrlKind::TextBox: case CtrlKind::TextMsg:
                c.type = CtrlType::Text;
                break;
            default:
                c.type = CtrlType::None;
        }
        c.indicator = o.value("indicator").toBool(false);
        return true;
    }

    bool makeWidget(Control &c, const QJsonObject &o) {
        QWidget *parent = panel_.window;
        const QString caption = o.value("caption").toString();
        const int handle = panel_.handle, id = c.id;
        switch (c.kind) {
            case CtrlKind::Numeric: {
                const bool integral = c.type != CtrlType::Float && c.type != CtrlType::Double;
                const int decimals = o.value("precision").toInt(integral ? 0 : 3);
                if (c.indicator) {
                    auto *readout = new NumericIndicator(decimals, parent);
                    readout->setRange(c.min, c.max);
                    c.widget = readout;
                    break;
                }
                auto *box = new PanelSpinBox(parent);
                box->setDecimals(decimals);
                box->setRange(c.min, c.max);
                box->setAlignment(Qt::AlignRight);
                box->setKeyboardTracking(true);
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
                QObject::connect(line, &QLineEdit::textEdited, line,
                                 [handle, id] { RaiseCtrlEvent(handle, id, EVENT_VAL_CHANGED); });
                QObject::connect(line, &QLineEdit::editingFinished, line,
                                 [handle, id] { RaiseCtrlEvent(handle, id, EVENT_COMMIT); });
                c.widget = line;
                break;
            }
            case CtrlKind::Ring: {
                auto *box = new PortAwareComboBox(parent);
                if (o.value("items").toString() == QLatin1String("ports")) {
                    // The list follows the port table each time it opens, so
                    // an adapter plugged in after start can be chosen.
                    c.portList = true;
                    c.value = o.value("value").toDouble(1);
                    box->beforePopup = [handle, id] {
                        if (Control *ctl = FindControl(handle, id)) RefreshPortItems(*ctl);
                    };
                    for (const PortEntry &p : PortTable()) c.items.emplace_back(p.label, p.number);
                    if (c.items.empty()) c.items.emplace_back(QStringLiteral("COM1 (no serial port)"), 1);
                } else {
                    for (const QJsonValue &item : o.value("items").toArray()) {
                        const QJsonArray pair = item.toArray();
                        c.items.emplace_back(pair.at(0).toString(), pair.at(1).toDouble());
                    }
                }
                if (c.items.empty()) return fail(QStringLiteral("ring \"%1\" without items").arg(c.name));
                for (const auto &item : c.items) box->addItem(item.first);
                // A ring reports a user's choice as one commit, so that work
                // bound to the choice runs once.
                QObject::connect(box, &QComboBox::activated, box, [handle, id](int index) {
                    Control *ctl = FindControl(handle, id);
                    if (!ctl || index < 0 || index >= static_cast<int>(ctl->items.size())) return;
                    ctl->value = ctl->items[static_cast<std::size_t>(index)].second;
                    RaiseCtrlEvent(handle, id, EVENT_COMMIT);
                });
                c.widget = box;
                break;
            }
            case CtrlKind::Command: {
                auto *button = new PanelPushButton(caption, parent);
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
                button->setCheckable(true);
                button->setAutoExclusive(false);  // the program keeps radio groups itself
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
                box->setReadOnly(c.indicator || true);
                QStringList lines;
                for (const QJsonValue &l : o.value("lines").toArray()) lines << l.toString();
                box->setPlainText(lines.join('\n'));
                c.widget = box;
                break;
            }
            case CtrlKind::TextMsg: {
                auto *label = new QLabel(o.value("value").toString(caption), parent);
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
                for (int i = 0; i < colors.size(); ++i) graph->setCursorColor(i + 1, ParseColor(colors.at(i), 0));
                graph->setRange(VAL_XAXIS, o.value("xmin").toDouble(0), o.value("xmax").toDouble(100));
                graph->setRange(VAL_LEFT_YAXIS, o.value("ymin").toDouble(0), o.value("ymax").toDouble(100));
                graph->xAxis->setLabel(o.value("xlabel").toString());
                graph->yAxis->setLabel(o.value("ylabel").toString());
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
        c.widget->setAccessibleName(caption);
        if (auto *label = qobject_cast<QLabel *>(c.widget); label && c.kind == CtrlKind::TextMsg)
            ShowTextMessage(*label, label->text());
        if (o.contains("value") && c.type != CtrlType::Text) c.value = CoerceToControl(c, o.value("value").toDouble());
        ShowValue(c);
        return true;
    }

    void place(Control &c, const QJsonObject &o) {
        const int left = o.value("left").toInt(), top = o.value("top").toInt();
        const int width = o.value("width").toInt(c.widget->sizeHint().width());
        const int height = o.value("height").toInt(c.widget->sizeHint().height());
        c.widget->setGeometry(left, top, width, height);

        if (o.contains("pointSize") || o.contains("bold")) {
            QFont f = c.widget->font();
            if (o.contains("pointSize")) f.setPointSize(o.value("pointSize").toInt());
            f.setBold(o.value("bold").toBool(false));
            c.widget->setFont(f);
        }
        if (o.contains("textColor")) SetTextColor(c.widget, ParseColor(o.value("textColor"), 0));

        const bool ownsCaption = c.kind == CtrlKind::Numeric || c.kind == CtrlKind::String ||
                                 c.kind == CtrlKind::Ring || c.kind == CtrlKind::TextBox ||
                                 c.kind == CtrlKind::Graph || c.kind == CtrlKind::StripChart;
        const QString caption = o.value("caption").toString();
        const QString pos = o.value("captionPos").toString("top");
        if (ownsCaption && !caption.isEmpty() && pos != QLatin1String("none")) {
            c.caption = new QLabel(caption, panel_.window);
            c.caption->setBuddy(c.widget);
            if (pos == QLatin1String("left")) {
                const int w = o.value("captionWidth").toInt(110);
                c.caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                c.caption->setGeometry(left - w - 6, top, w, height);
            } else {
                c.caption->setGeometry(left, top - 17, std::max(width, 160), 16);
            }
        }
        const bool dimmed = o.value("dimmed").toBool(false), visible = o.value("visible").toBool(true);
        c.widget->setEnabled(!dimmed);
        if (c.caption) c.caption->setEnabled(!dimmed);
        c.widget->setVisible(visible);
        if (c.caption) c.caption->setVisible(visible);
    }

    Panel &panel_;
    QString *error_;
};

}  // namespace

int LoadPanelFromFile(const QString &path, int resource, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return UIE_BadFile;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (doc.isNull()) {
        *error = QStringLiteral("%1 is not a panel file: %2 at offset %3")
                     .arg(path, parseError.errorString()).arg(parseError.offset);
        return UIE_BadFile;
    }
    QJsonObject spec;
    for (const QJsonValue &p : doc.object().value("panels").toArray())
        if (p.toObject().value("resource").toInt() == resource) spec = p.toObject();
    if (spec.isEmpty()) {
        *error = QStringLiteral("%1 holds no panel %2").arg(path).arg(resource);
        return UIE_BadPanel;
    }

    InstallAccessibility();
    auto &panels = AllPanels();
    const int handle = panels.empty() ? 1 : panels.rbegin()->first + 1;
    auto panel = std::make_unique<Panel>();
    panel->handle = handle;
    panel->resource = resource;
    panel->window = new PanelWindow(handle);
    panel->window->setWindowTitle(spec.value("title").toString());
    panel->window->setFixedSize(spec.value("width").toInt(800), spec.value("height").toInt(600));
    panel->window->setAccessibleName(spec.value("title").toString());

    const QString cb = spec.value("callback").toString();
    if (!cb.isEmpty()) {
        bool found = false;
        panel->callback = LookupPanelCallback(cb, &found);
        if (!found) {
            *error = QStringLiteral("panel %1: unknown callback \"%2\"").arg(resource).arg(cb);
            delete panel->window;
            return UIE_BadPanel;
        }
    }

    // The widgets are made in the panel file's order, which is also their tab
    // order: the file lists the controls group by group, in the order the
    // panel reads (position alone would jump between the panel's columns).
    // Register first so that the widgets' event handlers can find the panel.
    Panel *raw = panel.get();
    panels.emplace(handle, std::move(panel));
    Builder builder(*raw, error);
    bool ok = true;
    for (const QJsonValue &c : spec.value("controls").toArray())
        if (!builder.add(c.toObject())) { ok = false; break; }
    if (ok)
        for (const auto &[name, id] : RegisteredControls(resource))
            if (!raw->controls.count(id)) {
                *error = QStringLiteral("control \"%1\" is missing").arg(name);
                ok = false;
                break;
            }
    if (!ok) {
        *error = QStringLiteral("panel %1 of %2: %3").arg(resource).arg(path, *error);
        delete raw->window;
        panels.erase(handle);
        return UIE_BadControl;
    }
    return handle;
}
