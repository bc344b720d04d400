// The shell on the real panels: start-up (defaults, the panel's start
// values, the first bar graph and video positions), the popup and its
// toggle, closing the main panel, and what screen readers find.
#include "link/com232.h"
#include "live/gui.h"
#include "panels/target.h"
#include "platform/observe.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "support/panel_fixture.h"

#include <QAbstractButton>
#include <QPointF>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

using namespace ravor;

namespace {
// Puts the boxes back as they were and starts again from them, so that the
// next test sees the shipped start values.
auto KeepBoxes(std::initializer_list<std::pair<int, int>> boxes) {
    // Each entry is the panel and control with the value found there. A double holds whole numbers
    // and fractions such as 0.75 alike.
    std::vector<std::pair<std::pair<int, int>, double>> kept;
    for (const auto &box : boxes) {
        double value = 0;
        GetCtrlVal(box.first, box.second, &value);
        kept.push_back({box, value});
    }
    // The list is captured by copy because the guard outlives this function. The caller must keep
    // the guard in a named variable until the end of the test; a discarded one would restore at
    // once.
    return qScopeGuard([kept] {
        for (const auto &k : kept) SetCtrlVal(k.first.first, k.first.second, k.second);
        // Comes after all boxes are back, since InitVars() takes the variables from them.
        InitVars();
    });
}

}  // namespace

// The tests share one pair of panels and the program's global variables, so a test that changes
// start values puts them back or runs InitVars() again. Most of them set a state that differs from
// the expected one, call InitVars() or act on a control, and then read the globals, the controls
// or the graph.
class ShellTest : public QObject {
    Q_OBJECT
private slots:
    // If this fails, Qt Test skips the other tests, which all use the loaded panels.
    void initTestCase() { QVERIFY(LoadProgramPanels()); }

    // Start-up reads the panel: what a box starts with becomes the set,
    // whatever the default was.
    void startValuesBecomeTheSet_data() {
        QTest::addColumn<bool>("popup");
        QTest::addColumn<int>("control");
        QTest::addColumn<double>("box");
        // The row carries the variable's address, not its value, so the test reads it after
        // InitVars() has run.
        QTest::addColumn<unsigned short *>("variable");
        QTest::addColumn<int>("word");
        QTest::newRow("setpoint 300") << false << int(PANEL_NEDITTeach) << 300.0 << &tVal << 300;
        QTest::newRow("power 750") << false << int(PANEL_NUMPower) << 750.0 << &power << 750;
        QTest::newRow("gain 0") << true << int(POPUP_NUMGain) << 0.0 << &iGain << 0;
        QTest::newRow("slope 2.0 x 128") << true << int(POPUP_NUMSlope) << 2.0 << &slope << 256;
        // 0.75 + 10000 is 10000.75; the word keeps 10000, without the fraction.
        QTest::newRow("intercept 0.75 + 10000") << true << int(POPUP_NUMIntersect) << 0.75 << &intersect << 10000;
        QTest::newRow("pixel end 900") << true << int(POPUP_NEDITPixEnd) << 900.0 << &pixE << 900;
    }
    void startValuesBecomeTheSet() {
        QFETCH(bool, popup);
        QFETCH(int, control);
        QFETCH(double, box);
        QFETCH(unsigned short *, variable);
        QFETCH(int, word);
        const int panel = popup ? pPopup : pHandle;
        // Taken before the box is changed, so that the guard holds the shipped value.
        const auto restore = KeepBoxes({{panel, control}});
        QCOMPARE(SetCtrlVal(panel, control, box), 0);
        InitVars();
        QCOMPARE(int(*variable), word);
    }

    // The shipped panel file starts with the factory set, so start-up
    // leaves the defaults as they are.
    void shippedPanelStartsWithTheFactorySet() {
        const int mainPanel = pHandle, popupPanel = pPopup;
        // Fresh copies of both panels, so that values other tests left in the shared ones play no
        // part.
        const int freshMain = LoadPanel(0, kPanelFile, kMainPanelResource);
        const int freshPopup = LoadPanel(0, kPanelFile, kPopupPanelResource);
        // Set up before the first check, so a failure restores too. The shared handles go back
        // before the copies are discarded, and InitVars() comes last to read the shared panels
        // again.
        const auto restore = qScopeGuard([&] {
            pHandle = mainPanel;
            pPopup = popupPanel;
            DiscardPanel(freshMain);
            DiscardPanel(freshPopup);
            InitVars();
        });
        QVERIFY(freshMain > 0 && freshPopup > 0);
        // InitVars() works on the panels these two globals name, so they must point to the fresh
        // copies before the call.
        pHandle = freshMain;
        pPopup = freshPopup;
        InitVars();
        for (int word = 0; word < PNUM; ++word)
            QVERIFY2(ParameterVariable(word) == protocol::kFactoryParameters[std::size_t(word)],
                     qPrintable(QString("word %1 is %2").arg(word).arg(ParameterVariable(word))));
    }

    void startBarGraph_data() {
        QTest::addColumn<int>("setpoint");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<int>("edgeBegin");
        QTest::addColumn<int>("edgeEnd");
        // The point serves as a pair: x is the lower end of the band and y the upper end.
        QTest::addColumn<QPointF>("band");  // its x range
        // 512 - 100 = 412 and 512 + 100 = 612.
        QTest::newRow("shipped start values") << 512 << 100 << 1 << 1024 << QPointF(412, 612);
        // 50 - 100 = -50: the lower end is not cut off at 0.
        QTest::newRow("band from -50") << 50 << 100 << 30 << 900 << QPointF(-50, 150);
    }
    void startBarGraph() {
        QFETCH(int, setpoint);
        QFETCH(int, tolerance);
        QFETCH(int, edgeBegin);
        QFETCH(int, edgeEnd);
        QFETCH(QPointF, band);
        const auto restore = KeepBoxes({{pHandle, PANEL_NEDITTeach},
                                        {pHandle, PANEL_NEDITTolerance},
                                        {pHandle, PANEL_NEDITEdgeLeft},
                                        {pHandle, PANEL_NEDITEdgeRight}});
        SetCtrlVal(pHandle, PANEL_NEDITTeach, setpoint);
        SetCtrlVal(pHandle, PANEL_NEDITTolerance, tolerance);
        SetCtrlVal(pHandle, PANEL_NEDITEdgeLeft, edgeBegin);
        SetCtrlVal(pHandle, PANEL_NEDITEdgeRight, edgeEnd);
        // Leftovers that start-up must clear or move.
        const double xs[] = {1, 2}, ys[] = {0.5, 0.5};
        QVERIFY(PlotRectangle(pHandle, PANEL_BARGRAPH, 5, 0, 6, 1, 0x0000FF, 0x0000FF) > 0);
        QVERIFY(PlotXY(pHandle, PANEL_BARGRAPH, xs, ys, 2, VAL_THIN_LINE, VAL_SOLID, 0xFF0000) > 0);
        for (int cursor = 1; cursor <= 3; ++cursor) SetGraphCursor(pHandle, PANEL_BARGRAPH, cursor, 77, 0.5);

        InitVars();

        const auto plots = GetGraphPlots(pHandle, PANEL_BARGRAPH);
        // Both leftovers are gone and only the tolerance band remains.
        QCOMPARE(int(plots.size()), 1);
        const PlotInfo &p = plots[0];
        QCOMPARE(p.kind, PlotInfo::Rectangle);
        QCOMPARE(p.color, 0x00FF00);
        QCOMPARE(p.fillColor, 0x00FF00);
        // The band stands on the axis and reaches up to 0.25.
        QCOMPARE(QRectF(QPointF(p.x1, p.y1), QPointF(p.x2, p.y2)), QRectF(QPointF(band.x(), 0), QPointF(band.y(), 0.25)));
        // Cursor 1 marks the setpoint, cursors 2 and 3 the edges, all moved away from 77.
        QCOMPARE(BarCursor(1), QPointF(setpoint, 1.0));
        QCOMPARE(BarCursor(2), QPointF(edgeBegin, 1.0));
        QCOMPARE(BarCursor(3), QPointF(edgeEnd, 1.0));
    }

    void startVideoPositions() {
        const auto restore = KeepBoxes({{pHandle, PANEL_NUMVideoThreshold}});
        SetCtrlVal(pHandle, PANEL_NUMVideoThreshold, 300);
        // Neither -1 nor 7 is an expected value, so an element InitVars() skipped would fail
        // below.
        std::fill(std::begin(xArray), std::end(xArray), -1.0);
        std::fill(std::begin(thdArray), std::end(thdArray), 7);
        InitVars();
        QCOMPARE(int(vThd), 300);
        for (int i = 0; i < kVideoSamples; ++i) {
            // The last sample, 255, lies at 4 * 255 = 1020.
            QCOMPARE(xArray[i], 4.0 * i);  // 256 samples over 1024 pixels
            QCOMPARE(int(thdArray[i]), 300);
        }
    }

    void otherDefaultsAndTexts() {
        // Each variable starts with a value other than the one expected, so every match below
        // comes from InitVars().
        com = 7; order = 3; target = DATFILE; stop_flag = 0; rx_flag = 1; ccdmaxpixel = 5; pcbtype = 9;
        InitVars();
        QCOMPARE(com, 1);
        QCOMPARE(order, 1);
        QCOMPARE(target, RAM);
        QCOMPARE(stop_flag, 1);
        QCOMPARE(rx_flag, 0);
        QCOMPARE(int(ccdmaxpixel), 1024);
        QCOMPARE(int(pcbtype), 0);
        QCOMPARE(int(slope), 4200);
        QCOMPARE(int(intersect), 9950);
        QCOMPARE(QByteArray(szSoftName), QByteArray("VIVOZI-Ravor"));
        QCOMPARE(QByteArray(szSoftVersion), QByteArray("Version 2.01"));
        QCOMPARE(StatusText(), QString("InitVars"));
        // The calibration boxes show the default words: 4200 / 128 and 9950 - 10000.
        float shownSlope = 0, shownIntercept = 0;
        GetCtrlVal(pPopup, POPUP_NUMSlope, &shownSlope);
        GetCtrlVal(pPopup, POPUP_NUMIntersect, &shownIntercept);
        // 4200 / 128 is 32.8125, which a float holds exactly.
        QCOMPARE(shownSlope, 4200.0f / 128.0f);
        QCOMPARE(shownIntercept, -50.0f);
    }

    // Expects the popup hidden and the toggle off, and leaves them that way.
    void toggleShowsAndHidesThePopup() {
        QWidget *toggle = GetCtrlWidget(pHandle, PANEL_TOGGBTN_ParaII);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(GetPanelWidget(pPopup)->isVisible());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!GetPanelWidget(pPopup)->isVisible());
    }

    void closingThePopupHidesItAndTurnsTheToggleOff() {
        QTest::mouseClick(GetCtrlWidget(pHandle, PANEL_TOGGBTN_ParaII), Qt::LeftButton);
        SetCtrlVal(pPopup, POPUP_NUMObj1Size, 12345);
        // Cleared so that the 1 below can only come from closing the popup.
        stop_flag = 0;
        QVERIFY(GetPanelWidget(pPopup)->close() == false);  // hidden, not closed
        QVERIFY(!GetPanelWidget(pPopup)->isVisible());
        QCOMPARE(stop_flag, 1);
        // Starts at 1, so a read that changes nothing fails.
        int on = 1;
        GetCtrlVal(pHandle, PANEL_TOGGBTN_ParaII, &on);
        QCOMPARE(on, 0);
        // The widget is checked as well as the control's value, since the two must agree.
        QVERIFY(!qobject_cast<QAbstractButton *>(GetCtrlWidget(pHandle, PANEL_TOGGBTN_ParaII))->isChecked());

        // This click shows the popup only if closing really turned the toggle off; a toggle still
        // on would be switched off instead.
        QTest::mouseClick(GetCtrlWidget(pHandle, PANEL_TOGGBTN_ParaII), Qt::LeftButton);
        QVERIFY(GetPanelWidget(pPopup)->isVisible());
        unsigned short kept = 0;
        GetCtrlVal(pPopup, POPUP_NUMObj1Size, &kept);
        QCOMPARE(int(kept), 12345);  // the popup keeps its content
        // Hidden popup and toggle off again, as otherPanelEventsDoNothing() and
        // toggleShowsAndHidesThePopup() need them.
        HidePanel(pPopup);
        SetCtrlVal(pHandle, PANEL_TOGGBTN_ParaII, 0);
    }

    // Calls the callbacks directly with events they must ignore. A reaction would show as
    // stop_flag at 1 or as a visible popup.
    void otherPanelEventsDoNothing() {
        stop_flag = 0;
        CC_PANEL(pHandle, EVENT_GOT_FOCUS, nullptr, 0, 0);
        CC_PANEL(pHandle, EVENT_LOST_FOCUS, nullptr, 0, 0);
        CC_POPUP(pPopup, EVENT_GOT_FOCUS, nullptr, 0, 0);
        CC_TOGGBTN_ParaII(pHandle, PANEL_TOGGBTN_ParaII, EVENT_VAL_CHANGED, nullptr, 0, 0);
        QCOMPARE(stop_flag, 0);
        QVERIFY(!GetPanelWidget(pPopup)->isVisible());
        // Back to the value InitVars() gives it.
        stop_flag = 1;
    }

    void closingTheMainPanelEndsTheEventLoop() {
        DisplayPanel(pHandle);
        stop_flag = 0;
        // The timer fires only once an event loop runs, so the panel closes inside
        // RunUserInterface(), not before it.
        QTimer::singleShot(50, [] { GetPanelWidget(pHandle)->close(); });
        QCOMPARE(RunUserInterface(), 0);
        QCOMPARE(stop_flag, 1);
        // After closing, the port counts as not open.
        QCOMPARE(GetInQLen(com), int(kComPortNotOpen));
        QVERIFY(GetPanelWidget(pHandle));  // panels are discarded only at the very end
    }

    void everyControlHasItsCaptionAsAccessibleName() {
        for (int panel : {pHandle, pPopup}) {
            // The loop runs from 1 to the last identifier of each panel. A control added after
            // these two is checked only when the new last name is put here.
            const int last = panel == pHandle ? int(PANEL_RecordCount) : int(POPUP_NUMFitIntercept);
            for (int id = 1; id <= last; ++id) {
                QWidget *w = GetCtrlWidget(panel, id);
                QVERIFY2(w, qPrintable(QString("control %1 of panel %2").arg(id).arg(panel)));
                QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(QString("control %1 of panel %2").arg(id).arg(panel)));
            }
        }
        // Two exact names, since the loop only asks that a name is not empty.
        QCOMPARE(GetCtrlWidget(pHandle, PANEL_STATUS)->accessibleName(), QString("Status"));
        QCOMPARE(GetCtrlWidget(pHandle, PANEL_BTNRun)->accessibleName(), QString("Run"));
    }
};

QTEST_MAIN(ShellTest)
#include "test_shell.moc"
