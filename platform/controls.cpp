// Values and attributes of controls, text boxes, run-time text messages and
// pictures.
#include "platform/convert.h"
#include "platform/graph_view.h"
#include "platform/panel_model.h"
#include "platform/program_files.h"
#include "platform/text_codec.h"
#include "platform/userint.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>

#include <cmath>
#include <cstring>

namespace {

// The kinds whose value is kept as a double in Control::value; SetNumber and GetNumber refuse the
// others.
bool IsNumericKind(const Control &c) {
    return c.kind == CtrlKind::Numeric || c.kind == CtrlKind::Ring || c.kind == CtrlKind::Toggle ||
           c.kind == CtrlKind::Radio || c.kind == CtrlKind::Check;
}

// The kinds whose value is the widget's own text, read back through TextOf.
bool IsTextKind(const Control &c) {
    return c.kind == CtrlKind::String || c.kind == CtrlKind::TextMsg || c.kind == CtrlKind::TextBox;
}

// All numeric SetCtrlVal overloads end here. The kind decides what becomes of the value: a ring
// takes only a listed one, a toggle, radio or check box takes 0 or 1, and a numeric control passes
// it through CoerceToControl. ShowValue then brings the widget in line with the stored value, so
// it has to follow the assignment.
int SetNumber(int panel, int control, double value) {
    Control *c = FindControl(panel, control);
    if (!c) return FindPanel(panel) ? UIE_BadControl : UIE_BadPanel;
    if (!IsNumericKind(*c)) return UIE_BadType;
    if (c->kind == CtrlKind::Ring) {
        if (c->portList) {
            c->value = value;
            // The refresh comes before the search below, which therefore sees the port items as
            // the refresh leaves them.
            RefreshPortItems(*c);
        }
        bool listed = false;
        // The match is exact, with no tolerance: a ring listing 1 and 2 refuses 1.5.
        for (const auto &item : c->items) listed |= item.second == value;
        if (!listed) return UIE_BadValue;  // the ring keeps its choice
    } else if (c->kind != CtrlKind::Numeric) {
        // Anything but zero counts as on, so 3, -1 and 0.5 are all stored as 1.
        value = value != 0.0 ? 1.0 : 0.0;
    }
    c->value = c->kind == CtrlKind::Numeric ? CoerceToControl(*c, value) : value;
    ShowValue(*c);
    return 0;
}

// Copies out the stored value, not what the widget shows. On an error *value is left as it was.
int GetNumber(int panel, int control, double *value) {
    Control *c = FindControl(panel, control);
    if (!c) return FindPanel(panel) ? UIE_BadControl : UIE_BadPanel;
    if (!IsNumericKind(*c) || !value) return UIE_BadType;
    *value = c->value;
    return 0;
}

// A control's value in an integer type, clamped to that type.
template <typename Int>
int GetInteger(int panel, int control, Int *value) {
    // The value goes through a double first, so that the caller's variable is written only on
    // success. A null pointer is refused before the control is looked up. Read as unsigned short,
    // 70000 gives 65535 and -5 gives 0; read as int, 2.9 gives 2.
    double v = 0;
    const int r = value ? GetNumber(panel, control, &v) : UIE_BadValue;
    if (r == 0) *value = ClampToInt<Int>(v);
    return r;
}

// Tries the widget classes in turn, since a text control may be any of the three; another widget
// yields an empty string.
QString TextOf(const Control &c) {
    if (auto *line = qobject_cast<QLineEdit *>(c.widget)) return line->text();
    if (auto *label = qobject_cast<QLabel *>(c.widget)) return label->text();
    if (auto *box = qobject_cast<QPlainTextEdit *>(c.widget)) return box->toPlainText();
    return {};
}

}  // namespace

// A double holds every value of these argument types exactly, so one double path serves them all.
int SetCtrlVal(int panel, int control, unsigned short value) { return SetNumber(panel, control, value); }
int SetCtrlVal(int panel, int control, int value) { return SetNumber(panel, control, value); }
int SetCtrlVal(int panel, int control, unsigned int value) { return SetNumber(panel, control, value); }
int SetCtrlVal(int panel, int control, float value) { return SetNumber(panel, control, value); }
int SetCtrlVal(int panel, int control, double value) { return SetNumber(panel, control, value); }

int SetCtrlVal(int panel, int control, const char *text) {
    Control *c = FindControl(panel, control);
    if (!c) return FindPanel(panel) ? UIE_BadControl : UIE_BadPanel;
    if (!IsTextKind(*c)) return UIE_BadType;
    const QString s = FromCp1252(text);
    // While this lives the widget emits no signals, so a text set by the program does not look
    // like an edit by the user to whatever is connected to it.
    QSignalBlocker block(c->widget);
    if (auto *line = qobject_cast<QLineEdit *>(c->widget)) {
        line->setText(s);
        // setText leaves the cursor at the end; moving it to the start makes a text wider than the
        // box show its beginning.
        line->setCursorPosition(0);
    } else if (auto *label = qobject_cast<QLabel *>(c->widget)) {
        if (c->fitsText) {  // made at run time, without a caption: its text names it
            label->setText(s);
            label->adjustSize();
            label->setAccessibleName(s);
        } else {
            ShowTextMessage(*label, s);
        }
    } else if (auto *box = qobject_cast<QPlainTextEdit *>(c->widget)) {
        box->setPlainText(s);
    }
    return 0;
}

int GetCtrlVal(int panel, int control, unsigned short *value) { return GetInteger(panel, control, value); }
int GetCtrlVal(int panel, int control, int *value) { return GetInteger(panel, control, value); }
int GetCtrlVal(int panel, int control, unsigned int *value) { return GetInteger(panel, control, value); }

int GetCtrlVal(int panel, int control, float *value) {
    double v = 0;
    const int r = value ? GetNumber(panel, control, &v) : UIE_BadValue;
    // Converting a double beyond float's range is undefined in C++, so the value is first held
    // just inside it: 1e39 is returned as 3.4e38.
    if (r == 0) *value = static_cast<float>(std::clamp(v, -3.4e38, 3.4e38));
    return r;
}

int GetCtrlVal(int panel, int control, double *value) { return GetNumber(panel, control, value); }

int GetCtrlVal(int panel, int control, char *text, std::size_t size) {
    Control *c = FindControl(panel, control);
    if (!c) return FindPanel(panel) ? UIE_BadControl : UIE_BadPanel;
    // A buffer of size 0 has no room even for a terminator, so it is refused together with a null
    // one.
    if (!IsTextKind(*c) || !text || size == 0) return UIE_BadType;
    ToCp1252(TextOf(*c), text, size);
    return 0;
}

// Applies an integer attribute directly to the widget. Attributes that make sense for one kind
// only, such as a frame colour or a trace count, check for that kind first and return
// UIE_BadAttribute otherwise.
int SetCtrlAttribute(int panel, int control, int attribute, int value) {
    Control *c = FindControl(panel, control);
    if (!c) return FindPanel(panel) ? UIE_BadControl : UIE_BadPanel;
    QWidget *w = c->widget;
    switch (attribute) {
        case ATTR_DIMMED:
            // The sense is reversed: dimmed 1 means enabled false. The caption is a widget of its
            // own and has to be switched along with the control, here and for visibility.
            w->setEnabled(value == 0);
            if (c->caption) c->caption->setEnabled(value == 0);
            return 0;
        case ATTR_VISIBLE:
            w->setVisible(value != 0);
            if (c->caption) c->caption->setVisible(value != 0);
            return 0;
        case ATTR_LEFT: w->move(value, w->y()); return 0;
        case ATTR_TOP: w->move(w->x(), value); return 0;
        // A negative size is taken as 0, and the other dimension is kept.
        case ATTR_WIDTH: w->resize(std::max(value, 0), w->height()); return 0;
        case ATTR_HEIGHT: w->resize(w->width(), std::max(value, 0)); return 0;
        case ATTR_FRAME_COLOR:
            if (c->kind != CtrlKind::Decoration) return UIE_BadAttribute;
            SetBackground(w, value);
            return 0;
        case ATTR_TEXT_COLOR: SetTextColor(w, value); return 0;
        case ATTR_TEXT_BGCOLOR: SetBackground(w, value); return 0;
        case ATTR_TEXT_POINT_SIZE: {
            // Sizes are screen pixels, as the panel layouts were drawn in.
            if (value <= 0 || value > 200) return UIE_BadValue;
            QFont f = w->font();
            f.setPixelSize(value);
            w->setFont(f);
            // A label is resized to its text in the new font, which might otherwise be cut off;
            // other widgets keep their size.
            if (auto *label = qobject_cast<QLabel *>(w)) label->adjustSize();
            return 0;
        }
        case ATTR_POINTS_PER_SCREEN:
            // Only strip charts have a strip, so the null check doubles as the check of the kind.
            if (!c->strip) return UIE_BadAttribute;
            c->strip->setPointsPerScreen(value);
            return 0;
        case ATTR_NUM_TRACES:
            if (!c->strip) return UIE_BadAttribute;
            c->strip->setTraceCount(value);
            return 0;
        case ATTR_SMOOTH_UPDATE:
            // Every update already redraws the whole screen.
            return c->strip ? 0 : UIE_BadAttribute;
        default:
            return UIE_BadAttribute;
    }
}

// The font family is the one attribute taken as text. The copy of the widget's font keeps its size
// and weight; only the family changes.
int SetCtrlAttribute(int panel, int control, int attribute, const char *value) {
    Control *c = FindControl(panel, control);
    if (!c) return FindPanel(panel) ? UIE_BadControl : UIE_BadPanel;
    if (attribute != ATTR_TEXT_FONT || !value) return UIE_BadAttribute;
    QFont f = c->widget->font();
    // "NIApp" names the application's own font.
    f.setFamily(std::strcmp(value, "NIApp") == 0 ? QApplication::font().family() : QString::fromLatin1(value));
    c->widget->setFont(f);
    return 0;
}

// Reads back from the widget what SetCtrlAttribute sets. Colours and the font family cannot be
// read here and give UIE_BadAttribute.
int GetCtrlAttribute(int panel, int control, int attribute, int *value) {
    Control *c = FindControl(panel, control);
    if (!c) return FindPanel(panel) ? UIE_BadControl : UIE_BadPanel;
    if (!value) return UIE_BadValue;
    QWidget *w = c->widget;
    switch (attribute) {
        case ATTR_DIMMED: *value = w->isEnabled() ? 0 : 1; return 0;
        // Visibility as the program set it, also while the panel is hidden.
        case ATTR_VISIBLE: *value = w->isHidden() ? 0 : 1; return 0;
        case ATTR_LEFT: *value = w->x(); return 0;
        case ATTR_TOP: *value = w->y(); return 0;
        case ATTR_WIDTH: *value = w->width(); return 0;
        case ATTR_HEIGHT: *value = w->height(); return 0;
        // Qt reports -1 here for a font whose size was given in points, not pixels.
        case ATTR_TEXT_POINT_SIZE: *value = w->font().pixelSize(); return 0;
        case ATTR_POINTS_PER_SCREEN:
            if (!c->strip) return UIE_BadAttribute;
            *value = c->strip->pointsPerScreen();
            return 0;
        case ATTR_NUM_TRACES:
            if (!c->strip) return UIE_BadAttribute;
            *value = c->strip->traceCount();
            return 0;
        default: return UIE_BadAttribute;
    }
}

// Makes a text message at run time and returns its id, by which the other functions then reach it;
// a negative result is an error.
int NewCtrl(int panel, int style, const char *label, int top, int left) {
    Panel *p = FindPanel(panel);
    if (!p) return UIE_BadPanel;
    if (style != CTRL_TEXT_MSG) return UIE_BadValue;
    auto c = std::make_unique<Control>();
    c->id = p->nextDynamicId++;
    c->kind = CtrlKind::TextMsg;
    c->type = CtrlType::Text;
    // Marks the label as one that resizes with its text whenever SetCtrlVal changes it.
    c->fitsText = true;
    auto *text = new QLabel(FromCp1252(label), p->window);
    text->setTextFormat(Qt::PlainText);
    text->move(left, top);
    text->adjustSize();
    text->setAccessibleName(text->text());
    // A child added to a window that is already showing stays hidden until it is shown itself.
    text->show();
    c->widget = text;
    const int id = c->id;
    // The panel now owns the Control record, while the label belongs to its parent window. After
    // the move c is null, hence the copy of the id above.
    p->controls.emplace(id, std::move(c));
    return id;
}

int ReplaceTextBoxLine(int panel, int control, int line, const char *text) {
    Control *c = FindControl(panel, control);
    if (!c) return FindPanel(panel) ? UIE_BadControl : UIE_BadPanel;
    auto *box = qobject_cast<QPlainTextEdit *>(c->widget);
    if (!box) return UIE_BadType;
    QStringList lines = box->toPlainText().split('\n');
    if (line < 0 || line > lines.size()) return UIE_BadValue;
    if (line == lines.size()) lines << FromCp1252(text);
    else lines[line] = FromCp1252(text);
    box->setPlainText(lines.join('\n'));
    return 0;
}

int GetTextBoxLine(int panel, int control, int line, char *text, std::size_t size) {
    Control *c = FindControl(panel, control);
    if (!c) return FindPanel(panel) ? UIE_BadControl : UIE_BadPanel;
    auto *box = qobject_cast<QPlainTextEdit *>(c->widget);
    if (!box || !text || size == 0) return UIE_BadType;
    const QStringList lines = box->toPlainText().split('\n');
    // Unlike in ReplaceTextBoxLine, the line just past the end is refused, as there is nothing to
    // read.
    if (line < 0 || line >= lines.size()) return UIE_BadValue;
    ToCp1252(lines[line], text, size);
    return 0;
}

int DisplayImageFile(int panel, int control, const char *fileName) {
    Control *c = FindControl(panel, control);
    if (!c) return FindPanel(panel) ? UIE_BadControl : UIE_BadPanel;
    auto *label = qobject_cast<QLabel *>(c->widget);
    if (c->kind != CtrlKind::Picture || !label || !fileName) return UIE_BadType;
    // Bare file names are looked up where the panel file is.
    const QString name = QString::fromLocal8Bit(fileName);
    const QString path = QDir::isRelativePath(name) ? ProgramFilePath(name) : name;
    QPixmap image(path);
    // Returning before setPixmap leaves the earlier picture in place when a file cannot be loaded.
    if (image.isNull()) return UIE_BadFile;
    // The picture is fitted inside the label without distortion: 400 x 200 in a label of 100 x 100
    // becomes 100 x 50.
    label->setPixmap(image.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return 0;
}
