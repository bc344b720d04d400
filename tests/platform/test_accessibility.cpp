// Keyboard and assistive technology on the platform's own panel: every way
// of operating a control gives its callback the sequence a mouse click gives,
// once; readouts, text messages and graphs tell a screen reader what they
// show.
#include "platform/accessibility.h"
#include "platform/observe.h"
#include "platform/registry.h"
#include "platform/userint.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <vector>

namespace {
// Loads one panel from a JSON text and operates its controls by mouse, by keyboard and through
// Qt's accessible interfaces, then compares the callback events, the values and what a screen
// reader would be told. Controls report to Record, which fills g_events; accessibility
// notifications go to Watch, which fills g_changes and g_heard. These three lists are shared by
// the tests and emptied before each data row, while the panel is loaded once and keeps its values
// from test to test. The last test makes its own tree and table instead of using the panel.
enum { BUTTON = 1, TOGGLE, RADIO, CHECK, NUM, HIDDEN, DIMMED, READOUT, TEXT, MSG, GRAPH, STRIP, RING };
// Has to equal the "resource" number in kPanel, since LoadPanel is asked for the panel by it.
constexpr int kResource = 9;

std::vector<int> g_events;  // events of the controls with the recording callback
// Keeps the event alone, not the control it came from, so a test has to operate one control at a
// time. The readouts, texts and graphs in kPanel name no callback and leave no trace here.
int Record(int, int, int event, void *, int, int) {
    g_events.push_back(event);
    return 0;
}

// The readout notifications the platform sent: object and value.
std::vector<std::pair<QObject *, QVariant>> g_changes;

// The item-view notifications: a table change (its kind and rows) or a new
// cell (where it stands and what it reads), and the view it is of.
struct Heard {
    // Set for both kinds of entry, as is the view; the other fields depend on the kind.
    QAccessible::Event type = QAccessible::InvalidEvent;
    QObject *view = nullptr;
    // Filled for a table change; in an entry for a cell they stay at -1.
    int change = -1, first = -1, last = -1;
    // Filled for a new cell, together with the name; in an entry for a table change they stay at
    // -1.
    int row = -1, column = -1;
    QString name;
};
std::vector<Heard> g_heard;

// Sorts each notification by type: value changes go to g_changes, table changes and new cells to
// g_heard in the order they arrive, which the row test relies on. Other types are passed over.
void Watch(QAccessibleEvent *event) {
    if (event->type() == QAccessible::ValueChanged)
        g_changes.emplace_back(event->object(), static_cast<QAccessibleValueChangeEvent *>(event)->value());
    Heard heard;
    heard.type = event->type();
    if (event->type() == QAccessible::TableModelChanged) {
        const auto *change = static_cast<QAccessibleTableModelChangeEvent *>(event);
        heard.view = event->object();
        heard.change = change->modelChangeType();
        heard.first = change->firstRow();
        heard.last = change->lastRow();
        g_heard.push_back(heard);
    }
    if (event->type() == QAccessible::ObjectCreated) {
        QAccessibleInterface *cell = event->accessibleInterface();
        QAccessibleTableCellInterface *at = cell ? cell->tableCellInterface() : nullptr;
        // Objects that are not table cells are announced with the same event type; they have no
        // cell interface and are left out, as is a cell without a parent to name its view.
        if (!at || !cell->parent()) return;
        // A cell in an item view is no QObject of its own, so the view is reached through the
        // cell's parent.
        heard.view = cell->parent()->object();
        heard.row = at->rowIndex();
        heard.column = at->columnIndex();
        // Read during the notification, so the entry holds what a listener would have read at that
        // moment, even if the row moves later.
        heard.name = cell->text(QAccessible::Name);
        g_heard.push_back(heard);
    }
}

// The control names have to match kNames and the callback name kCallbacks. Several tests lean on
// values given here: NUM's upper limit of 1000, HIDDEN's 7, the ring's labels, READOUT's two
// decimals, and the graphs' labels, ranges, cursors and traces, which come back word for word in
// the descriptions.
const char *kPanel = R"({"panels": [{"resource": 9, "title": "t", "width": 640, "height": 520,
 "controls": [
  {"name": "BUTTON", "kind": "command", "caption": "Go", "left": 10, "top": 10, "callback": "Record"},
  {"name": "TOGGLE", "kind": "toggle", "caption": "Hold", "left": 110, "top": 10, "callback": "Record"},
  {"name": "RADIO", "kind": "radio", "caption": "Left", "left": 210, "top": 10, "callback": "Record"},
  {"name": "CHECK", "kind": "check", "caption": "Done", "left": 310, "top": 10, "callback": "Record"},
  {"name": "NUM", "kind": "numeric", "caption": "Count", "type": "u16", "min": 0, "max": 1000, "value": 5, "left": 10, "top": 60, "width": 90, "callback": "Record"},
  {"name": "HIDDEN", "kind": "numeric", "caption": "Hidden", "type": "u16", "value": 7, "left": 120, "top": 60, "visible": false, "callback": "Record"},
  {"name": "DIMMED", "kind": "command", "caption": "Off", "left": 220, "top": 60, "dimmed": true, "callback": "Record"},
  {"name": "RING", "kind": "ring", "caption": "Port", "items": [["one", 1], ["two", 2], ["three", 3]], "value": 1, "left": 320, "top": 60, "callback": "Record"},
  {"name": "READOUT", "kind": "numeric", "caption": "Width [mm]", "type": "double", "precision": 2, "indicator": true, "left": 10, "top": 110, "width": 120},
  {"name": "TEXT", "kind": "string", "caption": "Status", "indicator": true, "value": "", "left": 150, "top": 110, "width": 300},
  {"name": "MSG", "kind": "textmsg", "caption": "Mode", "left": 470, "top": 110, "width": 150},
  {"name": "GRAPH", "kind": "graph", "caption": "Line", "cursors": 2, "xmin": 1, "xmax": 100, "ymin": 0, "ymax": 1, "xlabel": "pixel", "left": 10, "top": 160, "width": 300, "height": 150},
  {"name": "STRIP", "kind": "stripchart", "caption": "History", "traces": 2, "points": 4, "ymin": 0, "ymax": 100, "ylabel": "level", "left": 320, "top": 160, "width": 300, "height": 150}
 ]}]})";

// Ties each name in kPanel to its constant. The pairing is by name, so the order may differ: RING
// stands eighth in kPanel but has the number 13.
const ControlBinding kNames[] = {
    {"BUTTON", kResource, BUTTON}, {"TOGGLE", kResource, TOGGLE}, {"RADIO", kResource, RADIO},
    {"CHECK", kResource, CHECK},   {"NUM", kResource, NUM},       {"HIDDEN", kResource, HIDDEN},
    {"DIMMED", kResource, DIMMED}, {"READOUT", kResource, READOUT}, {"TEXT", kResource, TEXT},
    {"MSG", kResource, MSG},       {"GRAPH", kResource, GRAPH},   {"STRIP", kResource, STRIP},
    {"RING", kResource, RING}};
const CallbackBinding kCallbacks[] = {{"Record", Record, nullptr}};

enum Way { kMouse, kSpace, kEnter, kAction };

// Qt keeps the interface it returns and owns it, so callers do not delete it.
QAccessibleInterface *Face(QWidget *w) { return QAccessible::queryAccessibleInterface(w); }

// Keyboard input goes to the focus widget of the active window.
bool Focus(QWidget *w) {
    // Asks again on each turn of the wait, because the window system may grant activation only
    // later. Gives false when the wait runs out.
    return QTest::qWaitFor([w] {
        w->window()->activateWindow();
        w->setFocus(Qt::TabFocusReason);
        return w->hasFocus();
    });
}

// Events still queued (a click asked for by an action) are delivered.
void Settle() {
    // More than one round, since handling one event may queue another.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Null when the view has no accessible interface or that interface has no table side.
QAccessibleTableInterface *Table(QWidget *view) { return Face(view) ? Face(view)->tableInterface() : nullptr; }

// A row's cells as a screen reader reads them.
QStringList Row(QWidget *view, int row) {
    // A cell that cannot be had is skipped, which makes the list shorter than the column count, so
    // the comparison with the expected row fails instead of crashing on a null cell.
    QStringList cells;
    for (int column = 0; column < Table(view)->columnCount(); ++column)
        if (QAccessibleInterface *cell = Table(view)->cellAt(row, column)) cells << cell->text(QAccessible::Name);
    return cells;
}
}  // namespace

// Because the panel is shared, a test that needs a starting value sets it. Some tests rely on
// others leaving a control alone: HIDDEN has to hold its 7, MSG its caption, and STRIP must have
// no points until graphsDescribeWhatTheyShow plots them.
class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Controls and callback are registered before the panel is loaded, because kPanel refers
        // to them by name.
        RegisterControls(kNames, std::size(kNames));
        RegisterCallbacks(kCallbacks, std::size(kCallbacks));
        QVERIFY(dir.isValid());
        QFile f(dir.filePath("panel.uir"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kPanel);
        // Closing writes the buffered text to disk, so LoadPanel, which opens the file by its
        // path, finds all of it.
        f.close();
        panel = LoadPanel(0, f.fileName().toLocal8Bit().constData(), kResource);
        QVERIFY(panel > 0);
        DisplayPanel(panel);
        QVERIFY(QTest::qWaitForWindowExposed(GetPanelWidget(panel)));
        // Hooked up last, so the notifications of loading and showing the panel are not recorded.
        WatchAccessibility(Watch);
    }
    void cleanupTestCase() { WatchAccessibility(nullptr); }
    // Qt Test calls this before every data row, so no row sees the events of the one before.
    void init() {
        g_events.clear();
        g_changes.clear();
        g_heard.clear();
    }

    // Mouse, Space, Enter and the screen reader's action: the same callback
    // sequence, once, and a checkable control's value flips once.
    void everyWayGivesTheMouseSequence_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<int>("way");
        QTest::addColumn<QList<int>>("expected");
        // A command button reports a click and a commit, a checkable one a changed value and a
        // commit.
        const QList<int> click{EVENT_LEFT_CLICK, EVENT_COMMIT}, change{EVENT_VAL_CHANGED, EVENT_COMMIT};
        const struct { const char *name; int control; QList<int> events; } controls[] = {
            {"command", BUTTON, click}, {"toggle", TOGGLE, change}, {"radio", RADIO, change}, {"check", CHECK, change}};
        const struct { const char *name; Way way; } ways[] = {
            {"mouse", kMouse}, {"space", kSpace}, {"enter", kEnter}, {"action", kAction}};
        // Four controls by four ways give sixteen rows.
        for (const auto &c : controls)
            for (const auto &w : ways) QTest::addRow("%s, %s", c.name, w.name) << c.control << int(w.way) << c.events;
    }
    void everyWayGivesTheMouseSequence() {
        QFETCH(int, control);
        QFETCH(int, way);
        QFETCH(QList<int>, expected);
        auto *button = qobject_cast<QAbstractButton *>(GetCtrlWidget(panel, control));
        QVERIFY(button);
        // A checkable control's starting value does not matter, only that it flips. The four rows
        // of one control run in turn on the same panel, so each starts from what the last one
        // left.
        int before = -1;
        if (control != BUTTON) GetCtrlVal(panel, control, &before);  // a command button has no value
        switch (way) {
            case kMouse: QTest::mouseClick(button, Qt::LeftButton); break;
            case kSpace:
                QVERIFY(Focus(button));
                QTest::keyClick(button, Qt::Key_Space);
                break;
            case kEnter:
                QVERIFY(Focus(button));
                QTest::keyClick(button, Qt::Key_Return);
                break;
            case kAction: {
                QAccessibleActionInterface *actions = Face(button)->actionInterface();
                QVERIFY(actions);
                // Qt offers a checkable button's operation as "toggle" and a plain button's as
                // "press"; asking for the wrong one would do nothing.
                const QString action = button->isCheckable() ? QAccessibleActionInterface::toggleAction()
                                                             : QAccessibleActionInterface::pressAction();
                QVERIFY(actions->actionNames().contains(action));
                actions->doAction(action);
                // The click asked for by the action may come later through the event loop, so this
                // waits for the expected number of events.
                QTRY_COMPARE(int(g_events.size()), int(expected.size()));
                break;
            }
        }
        // Gives a second, late sequence the chance to arrive; it would make the list longer than
        // expected.
        Settle();
        QCOMPARE(QList<int>(g_events.begin(), g_events.end()), expected);
        if (control != BUTTON) {
            int after = -1;
            GetCtrlVal(panel, control, &after);
            // 0 becomes 1 and 1 becomes 0, for the radio button too: a click on one that is on
            // turns it off.
            QCOMPARE(after, 1 - before);
            QCOMPARE(button->isChecked(), after == 1);
        }
    }

    // What the mouse cannot reach, the screen reader cannot operate either.
    void dimmedAndHiddenControlsTakeNoAction() {
        QAccessibleInterface *dimmed = Face(GetCtrlWidget(panel, DIMMED));
        // The action is missing from the dimmed button's list, and asking for it all the same has
        // to stay without effect.
        QVERIFY(!dimmed->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        dimmed->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QAccessibleValueInterface *hidden = Face(GetCtrlWidget(panel, HIDDEN))->valueInterface();
        QVERIFY(hidden);
        // The hidden box still has a value interface, so it is the setting itself that has to be
        // refused: the value stays at 7 and no event comes.
        hidden->setCurrentValue(99);
        Settle();
        QVERIFY(g_events.empty());
        int v = 0;
        GetCtrlVal(panel, HIDDEN, &v);
        QCOMPARE(v, 7);
    }

    // A typed number confirmed with Enter and a value set by the screen
    // reader are both an entry: changes, then one commit. A step with the
    // arrow key, like a click on the box's arrow, only changes the value.
    void numericEntries_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("value");
        QTest::addColumn<QList<int>>("expected");
        const QList<int> entry{EVENT_VAL_CHANGED, EVENT_COMMIT};
        // Each row gives the value before and after. In the unchanged rows they are equal, and the
        // entry still has to report a change and a commit. A page step is ten, so 15 goes down to
        // 5.
        QTest::newRow("typed, Enter") << "type" << 5 << 42 << entry;
        QTest::newRow("typed unchanged, Enter") << "type" << 42 << 42 << entry;
        QTest::newRow("screen reader") << "value" << 5 << 42 << entry;
        QTest::newRow("screen reader, unchanged") << "value" << 42 << 42 << entry;
        QTest::newRow("screen reader, above range") << "value" << 5 << 1000 << entry;
        QTest::newRow("up key") << "up" << 5 << 6 << QList<int>{EVENT_VAL_CHANGED};
        QTest::newRow("page down key") << "pagedown" << 15 << 5 << QList<int>{EVENT_VAL_CHANGED};
    }
    void numericEntries() {
        QFETCH(QString, how);
        QFETCH(int, start);
        QFETCH(int, value);
        QFETCH(QList<int>, expected);
        auto *box = qobject_cast<QDoubleSpinBox *>(GetCtrlWidget(panel, NUM));
        SetCtrlVal(panel, NUM, start);
        QVERIFY(Focus(box));
        // Setting the start value and taking the focus are preparation; what they may have
        // reported is dropped.
        g_events.clear();
        if (how == "type") {
            // Selects the old number so that the typed digits replace it instead of joining it.
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, QString::number(value));
            QTest::keyClick(box, Qt::Key_Return);
        } else if (how == "value") {
            QVERIFY(Face(box)->valueInterface());
            // The row with 1000 asks for 5000, above NUM's limit, and expects the value to be held
            // at 1000.
            Face(box)->valueInterface()->setCurrentValue(value == 1000 ? 5000 : value);
        } else {
            QTest::keyClick(box, how == "up" ? Qt::Key_Up : Qt::Key_PageDown);
        }
        Settle();
        // Typing reports every keystroke's value; the sequence is what counts.
        QList<int> seen(g_events.begin(), g_events.end());
        // Merges equal neighbours: typing 42 may report a change for 4 and one for 42, and change,
        // change, commit becomes change, commit. A change after the commit would still show.
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        QCOMPARE(seen, expected);
        int v = 0;
        GetCtrlVal(panel, NUM, &v);
        QCOMPARE(v, value);
        // The panel's value and the one told to the screen reader have to agree.
        QCOMPARE(Face(box)->valueInterface()->currentValue().toInt(), value);
    }

    // An arrow key on a ring is a choice, as one from its list: one commit.
    void ringByArrowKeys() {
        SetCtrlVal(panel, RING, 1);
        QWidget *ring = GetCtrlWidget(panel, RING);
        QVERIFY(Focus(ring));
        g_events.clear();
        QTest::keyClick(ring, Qt::Key_Down);
        // Unlike the numeric box, the ring reports no changed value, just the commit.
        QCOMPARE(QList<int>(g_events.begin(), g_events.end()), QList<int>{EVENT_COMMIT});
        // The screen reader gets the label of the item, while GetCtrlVal gives the number paired
        // with it in kPanel, here 2.
        QCOMPARE(Face(ring)->text(QAccessible::Value), QString("two"));
        int v = 0;
        GetCtrlVal(panel, RING, &v);
        QCOMPARE(v, 2);
    }

    // Qt gives a push button that stays down the role of a check box, so toggle and check share a
    // role; the radio button has its own.
    void rolesAndStatesFollowTheControls_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("checkable");
        QTest::newRow("command") << int(BUTTON) << int(QAccessible::Button) << false;
        QTest::newRow("toggle") << int(TOGGLE) << int(QAccessible::CheckBox) << true;
        QTest::newRow("radio") << int(RADIO) << int(QAccessible::RadioButton) << true;
        QTest::newRow("check") << int(CHECK) << int(QAccessible::CheckBox) << true;
    }
    void rolesAndStatesFollowTheControls() {
        QFETCH(int, control);
        QFETCH(int, role);
        QFETCH(bool, checkable);
        QAccessibleInterface *face = Face(GetCtrlWidget(panel, control));
        QCOMPARE(int(face->role()), role);
        QCOMPARE(bool(face->state().checkable), checkable);
        QCOMPARE(face->text(QAccessible::Name), GetCtrlWidget(panel, control)->accessibleName());
        if (!checkable) return;
        // Whatever state the control starts in, on, off, on contains at least one change in each
        // direction.
        for (int on : {1, 0, 1}) {
            SetCtrlVal(panel, control, on);
            QCOMPARE(bool(face->state().checked), on == 1);
        }
        QVERIFY(g_events.empty());  // set by the program: no event
    }

    // The caption names a readout; its value is the number it shows, and
    // every change of the number shown is announced, once.
    void readoutsExposeTheirNumber() {
        QWidget *readout = GetCtrlWidget(panel, READOUT);
        QAccessibleInterface *face = Face(readout);
        QVERIFY(face->valueInterface());
        QCOMPARE(face->role(), QAccessible::StaticText);
        QVERIFY(face->state().readOnly);
        // Each step gives the number set, the text shown and whether it is announced. From 3.14159
        // to 3.141 the number changes but the text stays 3.14, so nothing is announced.
        const struct { double set; const char *shown; bool announced; } steps[] = {
            {3.14159, "3.14", true}, {3.141, "3.14", false}, {-12.5, "-12.50", true}, {-12.5, "-12.50", false}, {0, "0.00", true}};
        for (const auto &s : steps) {
            g_changes.clear();
            QCOMPARE(SetCtrlVal(panel, READOUT, s.set), 0);
            QCOMPARE(face->text(QAccessible::Name), QString("Width [mm]"));
            QCOMPARE(face->text(QAccessible::Value), QString(s.shown));
            // The accessible value is the rounded number on display, 3.14 after 3.14159 was set,
            // not the number handed in.
            QCOMPARE(face->valueInterface()->currentValue().toDouble(), QString(s.shown).toDouble());
            QCOMPARE(int(g_changes.size()), s.announced ? 1 : 0);
            if (s.announced) {
                QCOMPARE(g_changes[0].first, readout);
                QCOMPARE(g_changes[0].second.toDouble(), QString(s.shown).toDouble());
            }
        }
        face->valueInterface()->setCurrentValue(99.0);  // a readout only shows
        QCOMPARE(face->text(QAccessible::Value), QString("0.00"));
        // kPanel gives READOUT no upper limit, and its value interface then reports this one.
        QCOMPARE(face->valueInterface()->maximumValue().toDouble(), 1.7e308);
    }

    // A text indicator's value is its text; a text message stays named by its
    // caption and describes any other text it shows.
    void textsExposeWhatTheyShow() {
        QAccessibleInterface *status = Face(GetCtrlWidget(panel, TEXT));
        SetCtrlVal(panel, TEXT, "Line Ok!");
        QCOMPARE(status->text(QAccessible::Name), QString("Status"));
        QCOMPARE(status->text(QAccessible::Value), QString("Line Ok!"));

        QAccessibleInterface *message = Face(GetCtrlWidget(panel, MSG));
        // Nothing has been set yet, so the message shows its caption; a description would just
        // repeat the name.
        QCOMPARE(message->text(QAccessible::Description), QString());
        // The micro sign goes in as the single byte B5 and has to come out as the Unicode
        // character. The escape ends at the m, which is no hex digit.
        SetCtrlVal(panel, MSG, "Running 5\xB5m");
        QCOMPARE(message->text(QAccessible::Name), QString("Mode"));
        QCOMPARE(message->text(QAccessible::Description), QString::fromUtf8("Running 5µm"));
        // Back at the caption, the description has to become empty again and not keep the earlier
        // text.
        SetCtrlVal(panel, MSG, "Mode");
        QCOMPARE(message->text(QAccessible::Description), QString());

        const int made = NewCtrl(panel, CTRL_TEXT_MSG, "", 480, 10);  // no caption: named by its text
        SetCtrlVal(panel, made, "Version 2.01");
        QCOMPARE(Face(GetCtrlWidget(panel, made))->text(QAccessible::Name), QString("Version 2.01"));
    }

    // The descriptions are put together from the current state, so the same interface is read
    // again after each change. An axis label appears where kPanel gives one: x has "pixel" on the
    // graph, y has "level" on the strip chart.
    void graphsDescribeWhatTheyShow() {
        QAccessibleInterface *graph = Face(GetCtrlWidget(panel, GRAPH));
        QCOMPARE(graph->role(), QAccessible::Chart);
        QCOMPARE(graph->text(QAccessible::Name), QString("Line"));
        SetGraphCursor(panel, GRAPH, 1, 12, 1);
        SetGraphCursor(panel, GRAPH, 2, 80, 1);
        const double x[2] = {1, 100}, y[2] = {0, 1};
        const int plot = PlotXY(panel, GRAPH, x, y, 2, VAL_THIN_LINE, VAL_SOLID, 0xFF0000);
        QCOMPARE(graph->text(QAccessible::Description),
                 QString("x axis pixel from 1 to 100, y axis from 0 to 1; plots: 1; cursors at x 12, 80"));
        // The handle from PlotXY picks the plot to delete, and the count in the description drops
        // from 1 to 0.
        DeleteGraphPlot(panel, GRAPH, plot, VAL_IMMEDIATE_DRAW);
        QVERIFY(graph->text(QAccessible::Description).contains("; plots: 0;"));

        QAccessibleInterface *strip = Face(GetCtrlWidget(panel, STRIP));
        QCOMPARE(strip->text(QAccessible::Description),
                 QString("2 traces over the last 4 points, y axis level from 0 to 100; no points yet"));
        // One value per trace for each point: with two traces the four values are the points (1,
        // 10) and (2, 20), so the newest are 2 and 20. The count passed on is that of values, not
        // of points.
        const double values[4] = {1, 10, 2, 20};
        PlotStripChart(panel, STRIP, values, 4);
        QVERIFY(strip->text(QAccessible::Description).endsWith("; newest values 2, 20"));
    }

    // Rows an item view gains or loses reach its accessible table at once,
    // and the watcher hears the change and each new cell. A table keeps the
    // cells it made by row and column, so a row put in on top would read as
    // the row below without the change; a tree answers from its layout, so
    // it is laid out before it is told.
    void itemViewRowsReachTheTable_data() {
        QTest::addColumn<bool>("tree");
        QTest::newRow("tree") << true;
        QTest::newRow("table") << false;
    }
    void itemViewRowsReachTheTable() {
        QFETCH(bool, tree);
        QTreeWidget treeView;
        treeView.setColumnCount(2);
        QTableWidget tableView(0, 2);
        QAbstractItemView *view = tree ? static_cast<QAbstractItemView *>(&treeView) : &tableView;
        // Puts a row into the view without telling the accessible side; NotifyRowsInserted has to
        // follow once the row is complete, since the cells are read while it is announced. The
        // view owns the items it is given.
        auto putOnTop = [&](const QString &text) {
            const QStringList cells{text + " time", text};
            if (tree) {
                treeView.insertTopLevelItem(0, new QTreeWidgetItem(cells));
                treeView.doItemsLayout();
            } else {
                tableView.insertRow(0);
                for (int column = 0; column < 2; ++column) tableView.setItem(0, column, new QTableWidgetItem(cells[column]));
            }
        };
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        putOnTop("a");
        NotifyRowsInserted(view, 0, 0);
        QCOMPARE(Row(view, 0), (QStringList{"a time", "a"}));  // the cells are made and kept
        // Drops what the first row caused, so the entries counted below come from the second row
        // alone.
        g_heard.clear();

        putOnTop("b");
        NotifyRowsInserted(view, 0, 0);
        QCOMPARE(Table(view)->rowCount(), 2);
        QCOMPARE(Row(view, 0), (QStringList{"b time", "b"}));
        QCOMPARE(Row(view, 1), (QStringList{"a time", "a"}));
        // One entry for the change and one for each of the two new cells.
        QCOMPARE(int(g_heard.size()), 3);
        QCOMPARE(g_heard[0].type, QAccessible::TableModelChanged);
        QCOMPARE(g_heard[0].view, view);
        QCOMPARE(g_heard[0].change, int(QAccessibleTableModelChangeEvent::RowsInserted));
        // First and last are both 0, as a single row came in on top.
        QCOMPARE(g_heard[0].first, 0);
        QCOMPARE(g_heard[0].last, 0);
        for (int column = 0; column < 2; ++column) {
            // The cells follow the change in column order, so column 0 is entry 1 and column 1 is
            // entry 2.
            const Heard &cell = g_heard[1 + column];
            QCOMPARE(cell.type, QAccessible::ObjectCreated);
            QCOMPARE(cell.view, view);
            QCOMPARE(cell.row, 0);
            QCOMPARE(cell.column, column);
            QCOMPARE(cell.name, (QStringList{"b time", "b"}[column]));
        }
        g_heard.clear();

        if (tree) {
            // takeTopLevelItem hands the item over to the caller, who has to delete it; removeRow
            // deletes the table's items itself.
            delete treeView.takeTopLevelItem(0);
            treeView.doItemsLayout();
        } else {
            tableView.removeRow(0);
        }
        // Told after the row is gone, so the table already counts one row when listeners ask.
        NotifyRowsRemoved(view, 0, 0);
        QCOMPARE(Table(view)->rowCount(), 1);
        // This row was read as row 1 before; after the removal it has to be found at row 0 again.
        QCOMPARE(Row(view, 0), (QStringList{"a time", "a"}));
        // A removal brings no new cells, so the change is the single entry.
        QCOMPARE(int(g_heard.size()), 1);
        QCOMPARE(g_heard[0].type, QAccessible::TableModelChanged);
        QCOMPARE(g_heard[0].view, view);
        QCOMPARE(g_heard[0].change, int(QAccessibleTableModelChangeEvent::RowsRemoved));
        QCOMPARE(g_heard[0].first, 0);
        QCOMPARE(g_heard[0].last, 0);
    }

private:
    // A member, so the folder with the panel file lasts for the whole run and is removed with the
    // test object.
    QTemporaryDir dir;
    // Handle from LoadPanel; a loaded panel has one above 0.
    int panel = 0;
};

QTEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
