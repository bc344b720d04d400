// The Statistics window on the real panels, fed by the run loop from the
// simulated sensor: opened from the two graphs' context menus and by the
// key on either panel, read as a screen reader reads it, following a run,
// reset, copied and saved, and worked from the keyboard alone.
#include "live/gui.h"
#include "live/graph_export.h"
#include "live/live_statistics.h"
#include "live/statistics_figures.h"
#include "live/statistics_window.h"
#include "platform/figures_window.h"
#include "platform/file_select.h"
#include "support/context_menu_probe.h"
#include "support/loop_guard.h"
#include "support/panel_fixture.h"
#include "support/sim_port.h"

#include <QAccessibleTableInterface>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace ravor;

namespace {
QWidget *Window() { return FiguresWindow(kStatisticsTitle); }

QList<QTableWidget *> Tables() { return Window() ? Window()->findChildren<QTableWidget *>() : QList<QTableWidget *>(); }

void CloseWindow() {
    if (QWidget *window = Window()) window->close();
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QPushButton *ButtonNamed(const QString &text) {
    for (QPushButton *b : Window()->findChildren<QPushButton *>())
        if (b->text().remove('&') == text) return b;
    return nullptr;
}

// Every cell of the window's tables as a screen reader reads it: row by
// row, each cell's accessible name.
QStringList AccessibleCells() {
    QStringList cells;
    for (QTableWidget *table : Tables()) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(table);
        QAccessibleTableInterface *grid = face ? face->tableInterface() : nullptr;
        if (!grid) return {};
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c)
                if (QAccessibleInterface *cell = grid->cellAt(r, c)) cells << cell->text(QAccessible::Name);
    }
    return cells;
}

// The same cells as the figures of the live statistics now are.
QStringList ExpectedCells() {
    QStringList cells;
    for (const FigureTable &table : StatisticsTables(LiveStatistics()))
        for (const std::vector<std::string> &row : table.rows)
            for (std::size_t c = 1; c < row.size(); ++c)
                cells << QString::fromStdString(row[0] + ", " + table.columns[c] + ": " + row[c]);
    return cells;
}

// The window's cell for a series' n, as a screen reader reads it.
QString MeasuredCount() {
    const QStringList cells = AccessibleCells();
    return cells.isEmpty() ? QString() : cells.first();
}

QString Caption() {
    QLabel *caption = Window() ? Window()->findChild<QLabel *>() : nullptr;
    return caption ? caption->accessibleName() : QString();
}
}  // namespace

class StatisticsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(ShowProgramPanels());
        QVERIFY(state.isValid());
        InstallGraphExport();
        OfferStatistics();
        QVERIFY(StartSimOnPort(sim, {}, state.filePath("eeprom.dat")));
    }

    void cleanup() {
        stop_flag = 1;
        SetFileSelectHandler({});
        CloseWindow();
    }

    // The menu item beside the graphs' own, by mouse and by keyboard, and
    // the key on either panel; the window is not modal and a table has the
    // keyboard.
    void opens_data() {
        QTest::addColumn<QString>("way");
        for (const char *way : {"strip chart, menu key", "bar graph, right click", "bar graph, Shift+F10",
                                "Ctrl+T on the main panel", "Ctrl+T on Para II"})
            QTest::newRow(way) << QString(way);
    }
    void opens() {
        QFETCH(QString, way);
        QMenu *menu = nullptr;
        QWidget *graph = GetCtrlWidget(pHandle, way.startsWith("strip") ? PANEL_STRIPCHART : PANEL_BARGRAPH);
        if (way.endsWith("menu key")) {
            menu = OpenMenuByKeyboard(graph);
        } else if (way.endsWith("right click")) {
            const QPoint centre = graph->rect().center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, centre, graph->mapToGlobal(centre));
            QCoreApplication::sendEvent(graph, &event);
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        } else if (way.endsWith("Shift+F10")) {
            graph->setFocus(Qt::TabFocusReason);
            QTest::keyClick(graph, Qt::Key_F10, Qt::ShiftModifier);
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        } else {
            const int panel = way.endsWith("Para II") ? pPopup : pHandle;
            DisplayPanel(panel);
            QWidget *window = GetPanelWidget(panel);
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            QTest::keyClick(window, Qt::Key_T, Qt::ControlModifier);
        }
        if (!way.startsWith("Ctrl")) {
            QVERIFY2(menu, qPrintable(way));
            const QStringList items = AccessibleItemNames(menu);
            QVERIFY2(items.contains("Statistics...") && items.contains("Save as PNG..."), qPrintable(items.join(", ")));
            QVERIFY(PressAccessibleItem(menu, "Statistics..."));
            CloseMenus();
        }
        QVERIFY2(Window(), qPrintable(way));
        QVERIFY(Window()->isVisible());
        QVERIFY(!Window()->isModal());
        QCOMPARE(Window()->accessibleName(), QString("Statistics"));
        QVERIFY(QTest::qWaitFor([] { return Tables().size() == 2 && Tables().first()->hasFocus(); }, 2000));
    }

    // During a run the window follows the frames (by its timer, not per
    // frame); afterwards every figure reads as the computation gives it, named
    // with its row and column. Reset counts afresh; Copy all and Ctrl+C copy
    // the figures; Save as CSV writes them.
    void followsARunResetsCopiesAndSaves() {
        ShowStatisticsWindow();
        QVERIFY(Window());
        const LoopGuard guard;
        int countSeenDuringRun = 0;
        // Long enough for refreshes that keep the histogram's axes and
        // repaint only where bars grew.
        constexpr quint64 kFrames = 120;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (!LiveLoopRunning()) return;
            countSeenDuringRun = std::max(countSeenDuringRun, MeasuredCount().section(": ", 1).toInt());
            if (LiveStatistics().Frames() >= kFrames && stop_flag == 0) QTest::mouseClick(Button(PANEL_BTNStop), Qt::LeftButton);
        });
        poll.start(20);
        QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);  // returns when the run has ended
        poll.stop();

        const quint64 frames = LiveStatistics().Frames();
        QVERIFY2(frames >= kFrames, qPrintable(QString::number(frames)));
        QVERIFY2(countSeenDuringRun > 0, "the window followed the run while it ran");
        // What the refreshes painted, each only what changed, is what the
        // window painted whole looks like.
        QTest::qWait(2 * kFiguresRefreshMs);
        const QImage painted = Window()->screen()->grabWindow(Window()->winId()).toImage();
        const QImage whole = Window()->grab().toImage();
        QCOMPARE(painted.convertToFormat(QImage::Format_RGB32), whole.convertToFormat(QImage::Format_RGB32));
        QTRY_COMPARE(AccessibleCells(), ExpectedCells());
        QCOMPARE(MeasuredCount(), QString("Measured value [pixel], n: %1").arg(frames));
        QCOMPARE(Caption(), QString("%1 frames since Run started").arg(frames));
        // The last frame lies within the extremes shown.
        const SeriesSummary measured = LiveStatistics().Summary(StatSeries::kMeasuredPixels);
        QVERIFY(Mvalue >= measured.min && Mvalue <= measured.max);
        QVERIFY(measured.mean >= measured.min && measured.mean <= measured.max);

        // Copy all, and Ctrl+C on a table: the figures, tab-separated.
        const QString text = QString::fromStdString(FigureTablesText(StatisticsTables(LiveStatistics()), FigureTextForm::kTabs));
        QVERIFY(text.contains(QString("Measured value [pixel]\t%1\t").arg(frames)));
        QApplication::clipboard()->clear();
        QTest::keyClick(ButtonNamed("Copy all"), Qt::Key_Space);
        QCOMPARE(QApplication::clipboard()->text(), text);
        QApplication::clipboard()->clear();
        QTest::keyClick(Tables().last(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), text);

        // Save as CSV: the same figures, comma-separated, in the file chosen.
        const QString csv = state.filePath("figures.csv");
        SetFileSelectHandler([&](const FileSelectRequest &, std::string *path) {
            *path = csv.toStdString();
            return VAL_NEW_FILE_SELECTED;
        });
        QTest::keyClick(ButtonNamed("Save as CSV..."), Qt::Key_Space);
        QFile saved(csv);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(saved.readAll()),
                 QString::fromStdString(FigureTablesText(StatisticsTables(LiveStatistics()), FigureTextForm::kCsv)));

        // scripts/screenshots.sh takes the window here for the README.
        if (const QString shot = qEnvironmentVariable("RAVOR_STATISTICS_SHOT"); !shot.isEmpty())
            QVERIFY(Window()->grab().save(shot));

        // Reset: nothing counted, every figure but the counts a dash, and the reason beside Cp and Cpk.
        QTest::keyClick(ButtonNamed("Reset statistics"), Qt::Key_Space);
        QCOMPARE(LiveStatistics().Frames(), quint64(0));
        QCOMPARE(AccessibleCells(), ExpectedCells());
        const QStringList cells = AccessibleCells();
        QVERIFY(cells.contains("Measured value [pixel], mean: –"));
        QVERIFY(cells.contains("Cp, value: –"));
        QVERIFY(cells.contains("Cpk, note: fewer than two frames"));
        QCOMPARE(Caption(), QString("0 frames since the statistics were reset"));
    }

    // Every control is reached by Tab, and Escape closes the window.
    void keyboardOnly() {
        ShowStatisticsWindow();
        QWidget *window = Window();
        window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), window);
        QSet<QWidget *> reached;
        for (int i = 0; i < 12; ++i) {
            reached << QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        for (const char *name : {"Reset statistics", "Copy all", "Save as CSV...", "Close"})
            QVERIFY2(reached.contains(ButtonNamed(name)), qPrintable(name));
        for (QTableWidget *table : Tables()) QVERIFY(reached.contains(table));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([] { return !Window(); }, 2000));
    }

private:
    QTemporaryDir state;
    SimProcess sim;
};

QTEST_MAIN(StatisticsWindowTest)
#include "test_statistics_window.moc"
