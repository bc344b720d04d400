// The status box's history on the real panels: texts that stood only for
// milliseconds are kept, newest first, with their times, and agree with
// what the box itself showed; the 500 bound; the list window opened from
// the status box's context menu and by the key, read as a screen reader
// reads it, following new texts, and copied.
#include "calibration/popup.h"
#include "link/com232.h"
#include "live/gui.h"
#include "panels/status_box.h"
#include "panels/status_history.h"
#include "platform/observe.h"
#include "platform/text_history.h"
#include "platform/text_history_window.h"
#include "shell/sensor_port.h"
#include "support/context_menu_probe.h"
#include "support/loop_guard.h"
#include "support/panel_fixture.h"
#include "support/sim_port.h"
#include "support/status_texts.h"

#include <QAccessibleTableInterface>
#include <QClipboard>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace ravor;

namespace {
// The history's texts, oldest first.
QStringList OldestFirst() {
    QStringList texts;
    for (int i = StatusHistory().Size() - 1; i >= 0; --i) texts << StatusHistory().Newest(i).text;
    return texts;
}

QTreeWidget *OpenList() {
    QWidget *window = TextHistoryWindow(StatusHistory());
    return window ? window->findChild<QTreeWidget *>() : nullptr;
}

void CloseHistoryWindow() {
    if (QWidget *window = TextHistoryWindow(StatusHistory())) window->close();
    QTest::qWait(0);  // closed windows go with the next pass of events
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QAccessibleTableInterface *AccessibleTable(QTreeWidget *list) {
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(list);
    return face ? face->tableInterface() : nullptr;
}

// A row's cells as a screen reader reads them.
QStringList AccessibleRow(QTreeWidget *list, int row) {
    QAccessibleTableInterface *table = AccessibleTable(list);
    if (!table) return {};
    QStringList cells;
    for (int column = 0; column < table->columnCount(); ++column)
        if (QAccessibleInterface *cell = table->cellAt(row, column)) cells << cell->text(QAccessible::Name);
    return cells;
}

// The row a text makes in the list.
QStringList RowOf(const TimedText &entry) { return {HistoryTimeText(entry.time), entry.text}; }

// What the accessibility layer was told of the open list, as an assistive
// technology hears it, and what the list read at that moment: a change of
// its rows (kind and rows) or a new cell (where it stands and its text).
struct Heard {
    QAccessible::Event type = QAccessible::InvalidEvent;
    int change = -1, first = -1, last = -1;
    int row = -1, column = -1;
    QString name;
    int rows = -1;         // the table's rows then
    QStringList top;       // its top row then
};
QTreeWidget *g_list = nullptr;  // the list listened to
std::vector<Heard> g_heard;

void Hear(QAccessibleEvent *event) {
    if (!g_list) return;
    Heard heard;
    heard.type = event->type();
    if (event->type() == QAccessible::TableModelChanged) {
        if (event->object() != g_list) return;
        const auto *change = static_cast<QAccessibleTableModelChangeEvent *>(event);
        heard.change = change->modelChangeType();
        heard.first = change->firstRow();
        heard.last = change->lastRow();
    } else if (event->type() == QAccessible::ObjectCreated) {
        QAccessibleInterface *cell = event->accessibleInterface();
        QAccessibleTableCellInterface *at = cell ? cell->tableCellInterface() : nullptr;
        if (!at || !cell->parent() || cell->parent()->object() != g_list) return;
        heard.row = at->rowIndex();
        heard.column = at->columnIndex();
        heard.name = cell->text(QAccessible::Name);
    } else {
        return;
    }
    heard.rows = AccessibleTable(g_list)->rowCount();
    heard.top = AccessibleRow(g_list, 0);
    g_heard.push_back(heard);
}

// Checks that the accessibility layer was told of one new row on top,
// `entry`, once the list read it: the table change, then each new cell.
void CheckToldOfNewTopRow(const std::vector<Heard> &heard, const TimedText &entry, int rows) {
    const QStringList row = RowOf(entry);
    QCOMPARE(int(heard.size()), 1 + int(row.size()));
    QCOMPARE(heard[0].type, QAccessible::TableModelChanged);
    QCOMPARE(heard[0].change, int(QAccessibleTableModelChangeEvent::RowsInserted));
    QCOMPARE(heard[0].first, 0);
    QCOMPARE(heard[0].last, 0);
    for (int i = 0; i < int(heard.size()); ++i) {
        QCOMPARE(heard[i].rows, rows);
        QCOMPARE(heard[i].top, row);
        if (i == 0) continue;
        QCOMPARE(heard[i].type, QAccessible::ObjectCreated);
        QCOMPARE(heard[i].row, 0);
        QCOMPARE(heard[i].column, i - 1);
        QCOMPARE(heard[i].name, row[i - 1]);
    }
}

enum Action { kStartCalibration, kConnect };
}  // namespace

class StatusHistoryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(ShowProgramPanels());
        QVERIFY(state.isValid());
        OfferStatusHistory();
        // Listens as assistive technology does (see Hear).
        WatchAccessibility(Hear);
    }
    void cleanupTestCase() { WatchAccessibility(nullptr); }

    void init() {
        g_list = nullptr;
        g_heard.clear();
        CloseHistoryWindow();
        StatusHistory().Clear();
        safety = std::make_unique<LoopGuard>();
    }

    void cleanup() {
        safety.reset();
        stop_flag = 1;
        CloseCom(com);
        LineChanged();
        sim.reset();
    }

    // Each case: the short text and the text that replaces it within
    // milliseconds, by the program's own steps against the simulated sensor.
    void shortTextsAreKept_data() {
        QTest::addColumn<int>("action");
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("shortText");
        QTest::addColumn<QString>("replacedBy");
        QTest::newRow("calibration start, then the run loop") << int(kStartCalibration) << QStringList{"--drift", "0"}
                                                               << kCalibrationOn << kLineOk;
    }
    void shortTextsAreKept() {
        QFETCH(int, action);
        QFETCH(QStringList, simArgs);
        QFETCH(QString, shortText);
        QFETCH(QString, replacedBy);
        sim = std::make_unique<SimProcess>();
        QVERIFY(StartSimOnPort(*sim, simArgs, state.filePath("eeprom.dat")));
        ShowStatusText("before");
        StatusHistory().Clear();
        StatusTexts box;  // what the box's own text control reported
        QVERIFY(box.valid());
        QTimer poll;  // ends the run calibration starts
        connect(&poll, &QTimer::timeout, [&] {
            if (LiveLoopRunning() && stop_flag == 0) QTest::mouseClick(Button(PANEL_BTNStop), Qt::LeftButton);
        });
        poll.start(10);
        const QDateTime before = QDateTime::currentDateTime();
        if (action == kStartCalibration) {
            DisplayPanel(pPopup);
            QTest::mouseClick(GetCtrlWidget(pPopup, POPUP_ActivateCalibration), Qt::LeftButton);
        } else {
            LearnSensor();
            ShowStatus();  // as InitRS232 ends
        }
        const QDateTime after = QDateTime::currentDateTime();
        poll.stop();

        const QStringList kept = OldestFirst();
        QCOMPARE(kept.size(), StatusHistory().Size());
        const qsizetype at = kept.indexOf(shortText);
        QVERIFY2(at >= 0 && at + 1 < kept.size() && kept[at + 1] == replacedBy, qPrintable(kept.join(" | ")));
        // Nothing the box showed is missing, nothing added.
        QStringList changes;
        for (const QString &text : kept)
            if (changes.isEmpty() || changes.last() != text) changes << text;
        QCOMPARE(changes, box.texts);
        // Newest first, the times in the order the texts came.
        QCOMPARE(StatusHistory().Newest(0).text, StatusText());
        for (int i = 0; i < StatusHistory().Size(); ++i) {
            const QDateTime time = StatusHistory().Newest(i).time;
            QVERIFY(time >= before && time <= after);
            if (i > 0) QVERIFY(time <= StatusHistory().Newest(i - 1).time);
        }
    }

    // The newest 500 texts are kept; the window drops the older rows too,
    // and a screen reader hears of each row that goes and reads the rest at once.
    void keepsTheNewest500() {
        ShowStatusHistory();
        QTreeWidget *list = OpenList();
        QVERIFY(list);
        g_list = list;
        const int shown = kStatusHistoryTexts + 37;
        for (int i = 0; i < shown; ++i) ShowStatusText(qPrintable(QString("text %1").arg(i)));
        QCOMPARE(StatusHistory().Size(), kStatusHistoryTexts);
        QCOMPARE(StatusHistory().Newest(0).text, QString("text %1").arg(shown - 1));
        QCOMPARE(StatusHistory().Newest(kStatusHistoryTexts - 1).text, QString("text %1").arg(shown - kStatusHistoryTexts));
        QCOMPARE(list->topLevelItemCount(), kStatusHistoryTexts);
        QCOMPARE(list->topLevelItem(kStatusHistoryTexts - 1)->text(1), StatusHistory().Newest(kStatusHistoryTexts - 1).text);

        // Every time shows whole, in view or not.
        const QFontMetrics metrics(list->font());
        for (int row = 0; row < kStatusHistoryTexts; ++row)
            QVERIFY(metrics.horizontalAdvance(list->topLevelItem(row)->text(0)) < list->columnWidth(0));

        QCOMPARE(AccessibleTable(list)->rowCount(), kStatusHistoryTexts);
        for (const int row : {0, 1, kStatusHistoryTexts - 1})
            QCOMPARE(AccessibleRow(list, row), RowOf(StatusHistory().Newest(row)));
        // Each text: the oldest row going once the list is full, then the new one.
        int removed = 0, inserted = 0;
        for (const Heard &heard : g_heard) {
            if (heard.type != QAccessible::TableModelChanged) continue;
            if (heard.change == QAccessibleTableModelChangeEvent::RowsRemoved) {
                QCOMPARE(heard.first, kStatusHistoryTexts - 1);
                QCOMPARE(heard.last, kStatusHistoryTexts - 1);
                QCOMPARE(inserted, kStatusHistoryTexts + removed);
                ++removed;
            } else {
                QCOMPARE(heard.change, int(QAccessibleTableModelChangeEvent::RowsInserted));
                QCOMPARE(heard.first, 0);
                ++inserted;
            }
            QCOMPARE(heard.rows, std::min(inserted, kStatusHistoryTexts));
        }
        QCOMPARE(inserted, shown);
        QCOMPARE(removed, shown - kStatusHistoryTexts);
    }

    // The context menu (right click, menu key, Shift+F10) and the key on
    // either panel open the window; the list has the focus and is named.
    void opens_data() {
        QTest::addColumn<QString>("way");
        for (const char *way : {"right click", "menu key", "Shift+F10", "Ctrl+H on the main panel", "Ctrl+H on Para II"})
            QTest::newRow(way) << QString(way);
    }
    void opens() {
        QFETCH(QString, way);
        ShowStatusText(qPrintable(kEchoOk));
        QWidget *status = GetCtrlWidget(pHandle, PANEL_STATUS);
        QMenu *menu = nullptr;
        if (way == "right click") {
            const QPoint centre = status->rect().center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, centre, status->mapToGlobal(centre));
            QCoreApplication::sendEvent(status, &event);
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        } else if (way == "menu key") {
            menu = OpenMenuByKeyboard(status);
        } else if (way == "Shift+F10") {
            status->setFocus(Qt::TabFocusReason);
            QTest::keyClick(status, Qt::Key_F10, Qt::ShiftModifier);
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        } else {
            const int panel = way.endsWith("Para II") ? pPopup : pHandle;
            DisplayPanel(panel);
            QWidget *window = GetPanelWidget(panel);
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            QTest::keyClick(window, Qt::Key_H, Qt::ControlModifier);
        }
        if (menu) {
            const QStringList items = AccessibleItemNames(menu);
            QVERIFY2(items.contains("Status history..."), qPrintable(items.join(", ")));
            QVERIFY2(items.size() > 1, "the box's own items (Copy, Select All) stay");
            QVERIFY(PressAccessibleItem(menu, "Status history..."));
            CloseMenus();
        }
        QTreeWidget *list = OpenList();
        QVERIFY2(list, qPrintable(way));
        QVERIFY(list->window()->isVisible());
        QVERIFY(!list->window()->isModal());
        QVERIFY(QTest::qWaitFor([&] { return list->hasFocus(); }, 2000));
        QCOMPARE(list->accessibleName(), QString("Status history"));
        QCOMPARE(AccessibleRow(list, 0), (QStringList{HistoryTimeText(StatusHistory().Newest(0).time), kEchoOk}));
        CloseHistoryWindow();
    }

    // While open the window shows each new text on top; Ctrl+C copies the selected rows, Copy all every row.
    void followsAndCopies() {
        const QStringList texts{kInitPort, kEchoOk, kTimeout, kHardwareError};
        ShowStatusText(qPrintable(texts[0]));
        ShowStatusHistory();
        QTreeWidget *list = OpenList();
        QVERIFY(list);
        g_list = list;
        // A screen reader that read the list before the new rows came reads
        // each as it comes, at once (no pass of events in between), every
        // row where it now stands, and was told of it once the list read it.
        QCOMPARE(AccessibleRow(list, 0), RowOf(StatusHistory().Newest(0)));
        for (int shown = 2; shown <= texts.size(); ++shown) {
            g_heard.clear();
            ShowStatusText(qPrintable(texts[shown - 1]));
            QCOMPARE(AccessibleTable(list)->rowCount(), shown);
            for (int row = 0; row < shown; ++row) {
                QCOMPARE(StatusHistory().Newest(row).text, texts[shown - 1 - row]);
                QCOMPARE(AccessibleRow(list, row), RowOf(StatusHistory().Newest(row)));
            }
            CheckToldOfNewTopRow(g_heard, StatusHistory().Newest(0), shown);
            if (QTest::currentTestFailed()) return;
        }
        QCOMPARE(list->topLevelItemCount(), texts.size());
        QStringList lines;  // expected, newest first
        for (int row = 0; row < texts.size(); ++row) {
            const TimedText &entry = StatusHistory().Newest(row);
            QCOMPARE(entry.text, texts[texts.size() - 1 - row]);
            QCOMPARE(list->topLevelItem(row)->text(0), HistoryTimeText(entry.time));
            QCOMPARE(list->topLevelItem(row)->text(1), entry.text);
            QCOMPARE(AccessibleRow(list, row), (QStringList{HistoryTimeText(entry.time), entry.text}));
            lines << HistoryTimeText(entry.time) + '\t' + entry.text;
        }
        QVERIFY(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}$)")
                    .match(HistoryTimeText(StatusHistory().Newest(0).time)).hasMatch());

        list->setFocus();
        list->clearSelection();
        list->topLevelItem(1)->setSelected(true);
        list->topLevelItem(2)->setSelected(true);
        QApplication::clipboard()->clear();
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), lines.mid(1, 2).join('\n') + '\n');

        QPushButton *copyAll = nullptr;
        for (QPushButton *b : list->window()->findChildren<QPushButton *>())
            if (b->text().remove('&') == "Copy all") copyAll = b;
        QVERIFY(copyAll);
        QTest::keyClick(copyAll, Qt::Key_Space);
        QCOMPARE(QApplication::clipboard()->text(), lines.join('\n') + '\n');

        // scripts/screenshots.sh takes the window here for the README.
        if (const QString shot = qEnvironmentVariable("RAVOR_STATUS_HISTORY_SHOT"); !shot.isEmpty())
            QVERIFY(list->window()->grab().save(shot));

        // The window is the active one, as when a user presses its keys (the
        // offscreen platform may have handed activation back to the panel).
        list->window()->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), list->window());
        QTest::keyClick(list, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([] { return !TextHistoryWindow(StatusHistory()); }, 2000));
    }

private:
    QTemporaryDir state;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<LoopGuard> safety;
};

QTEST_MAIN(StatusHistoryTest)
#include "test_status_history.moc"
