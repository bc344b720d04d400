#include "platform/accessibility.h"

#include "platform/graph_view.h"
#include "platform/numeric_indicator.h"
#include "platform/observe.h"
#include "platform/panel_widgets.h"
#include "platform/userint.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include <cmath>

namespace {

AccessibilityWatcher g_watcher = nullptr;

// An action from assistive technology clicks the button as the mouse does,
// but once the action's call has returned: a callback may wait (a live
// loop, a file dialog), and the screen reader must not wait with it.
void ClickLater(QAbstractButton *button) {
    if (!button->isEnabled() || !button->isVisible()) return;  // out of the mouse's reach
    QMetaObject::invokeMethod(
        button,
        [button] {
            if (button->isVisible()) button->click();  // click() itself skips a dimmed button
        },
        Qt::QueuedConnection);
}

// Command, toggle, radio and check buttons. Qt's own button interface
// toggles a checkable button without a click (so no callback runs) and
// calls the panels' radio buttons check boxes, since the program keeps
// their groups itself.
class AccessibleButton : public QAccessibleWidget {
public:
    explicit AccessibleButton(QAbstractButton *button) : QAccessibleWidget(button) {}

    QAccessible::Role role() const override {
        if (qobject_cast<QRadioButton *>(object())) return QAccessible::RadioButton;
        return button()->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = button()->isCheckable();
        s.checked = button()->isChecked();
        s.pressed = button()->isDown();
        return s;
    }
    QString text(QAccessible::Text t) const override {
        const QString s = QAccessibleWidget::text(t);
        return t == QAccessible::Name && s.isEmpty() ? button()->text() : s;
    }
    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled()) names << (button()->isCheckable() ? toggleAction() : pressAction());
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override {
        if (action == pressAction() || action == toggleAction()) ClickLater(button());
        else QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString &action) const override {
        if (action == pressAction() || action == toggleAction()) return {QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(object()); }
};

// A numeric readout: named by its caption, valued by the number it shows.
class AccessibleReadout : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleReadout(NumericIndicator *readout) : QAccessibleWidget(readout, QAccessible::StaticText) {}

    void *interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? readout()->text() : QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return readout()->shownNumber(); }
    void setCurrentValue(const QVariant &) override {}  // it only shows
    QVariant maximumValue() const override { return readout()->maximum(); }
    QVariant minimumValue() const override { return readout()->minimum(); }
    QVariant minimumStepSize() const override { return 0.0; }

private:
    NumericIndicator *readout() const { return static_cast<NumericIndicator *>(object()); }
};

QString Number(double v) { return std::isfinite(v) ? QString::number(v, 'g', 7) : QStringLiteral("none"); }

QString AxisText(const char *which, const QString &label, double min, double max) {
    QString s = QLatin1String(which);
    if (!label.isEmpty()) s += ' ' + label;
    return s + QStringLiteral(" from %1 to %2").arg(Number(min), Number(max));
}

QString Describe(const GraphView &g) {
    int mode = 0;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    g.range(VAL_XAXIS, &mode, &x0, &x1);
    g.range(VAL_LEFT_YAXIS, &mode, &y0, &y1);
    QString s = AxisText("x axis", g.xAxis->label(), x0, x1) + QStringLiteral(", ") +
                AxisText("y axis", g.yAxis->label(), y0, y1) +
                QStringLiteral("; plots: %1").arg(g.plots().size());
    QStringList cursors;
    double x = 0, y = 0;
    for (int i = 1; g.cursor(i, &x, &y); ++i) cursors << Number(x);
    if (!cursors.isEmpty()) s += QStringLiteral("; cursors at x ") + cursors.join(QStringLiteral(", "));
    return s;
}

QString Describe(const StripChartView &strip) {
    int mode = 0;
    double y0 = 0, y1 = 0;
    strip.range(&mode, &y0, &y1);
    QString s = QStringLiteral("%1 traces over the last %2 points, ").arg(strip.traceCount()).arg(strip.pointsPerScreen()) +
                AxisText("y axis", strip.yAxis->label(), y0, y1);
    QStringList newest;
    for (int t = 1; t <= strip.traceCount(); ++t) {
        const std::vector<double> points = strip.visible(t);
        if (!points.empty()) newest << Number(points.back());
    }
    return s + (newest.isEmpty() ? QStringLiteral("; no points yet")
                                 : QStringLiteral("; newest values ") + newest.join(QStringLiteral(", ")));
}

// Graphs and strip charts: named by their caption, described by what they
// show now (axes, plots, cursors, newest values).
class AccessiblePlot : public QAccessibleWidget {
public:
    explicit AccessiblePlot(PlotView *plot) : QAccessibleWidget(plot, QAccessible::Chart) {}

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Description || !widget()->accessibleDescription().isEmpty())
            return QAccessibleWidget::text(t);
        if (auto *g = qobject_cast<GraphView *>(object())) return Describe(*g);
        if (auto *s = qobject_cast<StripChartView *>(object())) return Describe(*s);
        return {};
    }
};

QAccessibleInterface *PanelAccessibility(const QString &, QObject *object) {
    if (auto *button = qobject_cast<QAbstractButton *>(object))
        if (qobject_cast<PanelPushButton *>(object) || qobject_cast<PanelRadioButton *>(object) ||
            qobject_cast<PanelCheckBox *>(object))
            return new AccessibleButton(button);
    if (auto *readout = qobject_cast<NumericIndicator *>(object)) return new AccessibleReadout(readout);
    if (auto *plot = qobject_cast<PlotView *>(object)) return new AccessiblePlot(plot);
    return nullptr;
}

QAccessibleTableInterface *AccessibleTable(QAbstractItemView *view) {
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(view);
    return face ? face->tableInterface() : nullptr;
}

// A change of an item view's rows, as the view itself announces it. Qt's
// item views send this event only while an assistive technology listens, and
// only then does Qt hand it to the view's accessible table, which keeps the
// cells it has made by row and column and otherwise goes on naming each cell
// by the row it stood in. So with none listening the table is told here;
// with one listening the view has told both already (and the watcher hears
// it here as the assistive technology heard it there).
void TableChanged(QAbstractItemView *view, QAccessibleTableModelChangeEvent::ModelChangeType type, int first, int last) {
    QAccessibleTableModelChangeEvent change(view, type);
    change.setFirstRow(first);
    change.setLastRow(last);
    if (!QAccessible::isActive())
        if (QAccessibleTableInterface *table = AccessibleTable(view)) table->modelChange(&change);
    if (g_watcher) g_watcher(&change);
}

}  // namespace

void InstallAccessibility() { QAccessible::installFactory(PanelAccessibility); }

bool AccessibilityListening() { return g_watcher || QAccessible::isActive(); }

void NotifyAccessibility(QAccessibleEvent *event) {
    if (g_watcher) g_watcher(event);
    QAccessible::updateAccessibility(event);
}

void WatchAccessibility(AccessibilityWatcher watcher) { g_watcher = watcher; }

void NotifyRowsInserted(QAbstractItemView *view, int first, int last) {
    TableChanged(view, QAccessibleTableModelChangeEvent::RowsInserted, first, last);
    if (!AccessibilityListening()) return;
    QAccessibleTableInterface *table = AccessibleTable(view);
    if (!table) return;
    // Qt announces no new cells itself. Its AT-SPI bridge passes each on as
    // a new child of the table (children-changed), while the table change
    // does not reach the bus at all (Qt 6.4).
    for (int row = first; row <= last; ++row)
        for (int column = 0; column < table->columnCount(); ++column)
            if (QAccessibleInterface *cell = table->cellAt(row, column)) {
                QAccessibleEvent created(cell, QAccessible::ObjectCreated);
                NotifyAccessibility(&created);
            }
}

void NotifyRowsRemoved(QAbstractItemView *view, int first, int last) {
    TableChanged(view, QAccessibleTableModelChangeEvent::RowsRemoved, first, last);
}
