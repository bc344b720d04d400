// The two-point procedure on the popup panel: its state table, accepting
// the reference objects, the fit and the lines it refuses, and the
// pixel-range boxes that pull the edge window along.
#include "calibration_bench.h"
#include "support/loop_guard.h"
#include "support/status_texts.h"

#include <QAbstractSpinBox>
#include <QtTest>

#include <cmath>

using namespace ravor;

// Presses the popup's own buttons, check boxes and spin boxes, then compares the calibration
// globals with the attributes and values the controls show. Qt Test runs each tested slot once per
// row of its `_data` partner, with `init` and `cleanup` around every row, so a row must set up
// whatever it needs beyond the bench's start. The accept and fit tests lean on that start: the
// pairs (241, 7960) and (662, 21960) must already be in `pixel` and `umeter`.
class TwoPointFitTest : public QObject, public CalibrationBench {
    Q_OBJECT
private slots:
    // Shown once for the whole run; if this check fails, Qt Test skips all the test functions,
    // which need the panels.
    void initTestCase() { QVERIFY(ShowProgramPanels()); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // Each operation from a state of its own: what it must change, and that
    // it leaves everything else ('-') as it was.
    void procedureStateTable_data() {
        // A state is ten flags in groups of six, two and two. `prior` must give every flag;
        // `expected` names just those the operation changes.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("prior");
        QTest::addColumn<QString>("expected");
        QTest::newRow("start answered") << "start" << "110110|01|10" << "00----|--|--";
        QTest::newRow("step 1 checked") << "check1" << "001001|01|01" << "--01--|10|--";
        QTest::newRow("step 1 unchecked") << "check1" << "000010|11|10" << "--11--|0-|--";
        QTest::newRow("step 2 checked") << "check2" << "000110|10|10" << "--10--|01|--";
        QTest::newRow("step 2 unchecked") << "check2" << "000001|11|01" << "--11--|-0|--";
        // The fifth flag drops to 0 here but not in the next row: the fit is offered once both
        // objects are taken. The result, 101001|01|11, is the state the fit row starts from.
        QTest::newRow("accept 1, object 2 taken") << "accept1" << "000011|11|01" << "1-1-0-|0-|1-";
        QTest::newRow("accept 1 alone") << "accept1" << "000010|10|00" << "1-1---|0-|1-";
        QTest::newRow("accept 2, object 1 taken") << "accept2" << "000011|11|10" << "-1-10-|-0|-1";
        QTest::newRow("accept 2 alone") << "accept2" << "000011|01|00" << "-1-1--|-0|-1";
        QTest::newRow("fit") << "fit" << "101001|01|11" << "----10|--|--";
        QTest::newRow("set answered") << "set" << "010100|11|11" << "111111|00|00";
        QTest::newRow("set time-out") << "set timeout" << "010100|10|11" << "-----1|--|--";
        QTest::newRow("end answered") << "end" << "000000|11|11" << "111111|00|00";
        // A time-out at the end resets everything, just as an answer does, whereas a time-out on
        // set changes a single flag and leaves the procedure open.
        QTest::newRow("end time-out") << "end timeout" << "010100|01|10" << "111111|00|00";
    }
    void procedureStateTable() {
        QFETCH(QString, op);
        QFETCH(QString, prior);
        QFETCH(QString, expected);
        if (op.endsWith("timeout")) {
            // Must be arranged before the click, because the handler finishes its exchange before
            // the click returns.
            peer->answer = {};
            jumpTimeOnRequest();
        }
        SetProcedureState(prior);
        // Reads the prior state back first, so that a later mismatch comes from the operation and
        // not from the setup.
        QCOMPARE(ProcedureState(), prior);
        LoopGuard safety;
        QTimer stopper;
        // Armed before any click: starting calibration enters the run loop inside the click, which
        // returns when something stops that loop.
        stopStartedLoop(stopper);
        if (op == "start") ClickPopup(POPUP_ActivateCalibration);
        else if (op == "check1") ToggleCheck(POPUP_CheckStep1);
        else if (op == "check2") ToggleCheck(POPUP_CheckStep2);
        else if (op == "accept1") ClickPopup(POPUP_ButtonAcceptObject1);
        else if (op == "accept2") ClickPopup(POPUP_ButtonAcceptObject2);
        else if (op == "fit") ClickPopup(POPUP_ButtonDoFit);
        else if (op.startsWith("set")) ClickPopup(POPUP_ButtonSaveCalValues);
        else if (op.startsWith("end")) ClickPopup(POPUP_DiscardCalibration);
        // A '-' is filled in from the prior state. For the fit, 101001|01|11 with ----10|--|--
        // must give 101010|01|11, so an unwanted change to another flag fails too.
        QCOMPARE(ProcedureState(), Resolve(expected, prior));
    }

    // An object takes the latest measured value and the size in its box.
    void acceptTakesMeasuredValueAndSize_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("sizeBox");
        QTest::addColumn<int>("index");
        QTest::newRow("object 1") << int(POPUP_ButtonAcceptObject1) << int(POPUP_NUMObj1Size) << 0;
        QTest::newRow("object 2") << int(POPUP_ButtonAcceptObject2) << int(POPUP_NUMObj2Size) << 1;
    }
    void acceptTakesMeasuredValueAndSize() {
        QFETCH(int, button);
        QFETCH(int, sizeBox);
        QFETCH(int, index);
        Mvalue = 345;
        SetCtrlVal(pPopup, sizeBox, static_cast<unsigned short>(12345));
        // Enabled directly, so the row doesn't depend on the step check box that normally does it.
        SetCtrlAttribute(pPopup, button, ATTR_DIMMED, 0);
        ClickPopup(button);
        QCOMPARE(pixel[index], 345.0);
        QCOMPARE(umeter[index], 12345.0);
        QCOMPARE(pixel[1 - index], index == 0 ? 662.0 : 241.0);  // the other object keeps its own
        QCOMPARE(umeter[1 - index], index == 0 ? 21960.0 : 7960.0);
    }

    void fitOfTheWorkedExample() {
        SetCtrlAttribute(pPopup, POPUP_ButtonDoFit, ATTR_DIMMED, 0);
        ClickPopup(POPUP_ButtonDoFit);
        // (241, 7960) and (662, 21960): 14000 um over 421 pixels.
        QVERIFY(qAbs(slopeval - 14000.0 / 421) < 1e-9);
        QVERIFY(qAbs(interval - (7960 - 241 * 14000.0 / 421)) < 1e-6);
        // Checks against a number worked out by hand as well, since the line above repeats the
        // formula: 14000 / 421 = 33.2542, and 7960 - 241 * 33.2542 = -54.25.
        QVERIFY(qAbs(interval - -54.25) < 0.01);
        QVERIFY(qAbs(PopupReal(POPUP_NUMFitSlope) - 33.254) < 1e-3);
        QVERIFY(qAbs(PopupReal(POPUP_NUMFitIntercept) - -54.25) < 0.01);
        QCOMPARE(PopupDimmed(POPUP_ButtonSaveCalValues), 0);
        QCOMPARE(PopupDimmed(POPUP_ButtonDoFit), 1);
    }

    // Lines never offered for setting, and the edges that still are.
    void fitRefusesUnusableLines_data() {
        QTest::addColumn<double>("p0");
        QTest::addColumn<double>("u0");
        QTest::addColumn<double>("p1");
        QTest::addColumn<double>("u1");
        QTest::addColumn<QString>("status");  // empty: accepted
        // Equal pixel values would divide by zero, so this case has a message of its own.
        QTest::newRow("same pixel value") << 400.0 << 7960.0 << 400.0 << 21960.0
                                          << "No line: both objects gave the same pixel value!";
        QTest::newRow("negative slope") << 241.0 << 21960.0 << 662.0 << 7960.0 << "Line not usable:";
        // The bounds match the 16-bit words the sensor gets, slope * 128 and intercept + 10000.
        // Slope 512 would need 65536, one too many, while 511.9 gives 65523. The intercept here is
        // -5120, within range, so the slope alone causes the refusal.
        QTest::newRow("slope 512") << 10.0 << 0.0 << 20.0 << 5120.0 << "Line not usable:";
        QTest::newRow("intercept below -10000") << 100.0 << 0.0 << 200.0 << 10001.0 << "Line not usable:";
        // Slope 0.01 gives intercept 55537 - 1 = 55536, or word 65536. The accepted row below
        // reaches 55635 - 100 = 55535, which is word 65535.
        QTest::newRow("intercept above 55535") << 100.0 << 55537.0 << 200.0 << 55538.0 << "Line not usable:";
        QTest::newRow("slope just below 512") << 10.0 << 0.0 << 20.0 << 5119.0 << "";
        QTest::newRow("intercept -10000") << 100.0 << 0.0 << 200.0 << 10000.0 << "";
        QTest::newRow("intercept 55535") << 100.0 << 55635.0 << 200.0 << 55735.0 << "";
    }
    void fitRefusesUnusableLines() {
        QFETCH(double, p0);
        QFETCH(double, u0);
        QFETCH(double, p1);
        QFETCH(double, u1);
        QFETCH(QString, status);
        pixel[0] = p0;
        umeter[0] = u0;
        pixel[1] = p1;
        umeter[1] = u1;
        // A marker: an accepted line must leave the status text untouched.
        SetCtrlVal(pHandle, PANEL_STATUS, "before");
        SetCtrlAttribute(pPopup, POPUP_ButtonDoFit, ATTR_DIMMED, 0);
        ClickPopup(POPUP_ButtonDoFit);
        QCOMPARE(PopupDimmed(POPUP_ButtonDoFit), 1);
        // Holds for refused lines too, so equal pixel values must not leave an infinity or NaN in
        // the globals or the boxes.
        for (double v : {slopeval, interval, PopupReal(POPUP_NUMFitSlope), PopupReal(POPUP_NUMFitIntercept)})
            QVERIFY(std::isfinite(v));
        if (status.isEmpty()) {
            QCOMPARE(PopupDimmed(POPUP_ButtonSaveCalValues), 0);
            QCOMPARE(StatusText(), QString("before"));
            return;
        }
        QCOMPARE(PopupDimmed(POPUP_ButtonSaveCalValues), 1);
        QVERIFY2(StatusText().startsWith(status), qPrintable(StatusText()));
        QVERIFY(!StatusText().contains('\n'));
    }

    void pixelRangeBoxes_data() {
        QTest::addColumn<int>("box");
        QTest::addColumn<int>("typed");
        QTest::addColumn<int>("begin");    // eBeg afterwards
        QTest::addColumn<int>("end");      // eEnd afterwards
        QTest::addColumn<int>("shown");    // what the box shows afterwards
        QTest::addColumn<int>("limit");    // edge-limit numeric, -1 unchanged
        QTest::addColumn<int>("cursorX");  // its bar-graph cursor, -1 unchanged
        const int beg = POPUP_NEDITPixBeg, end = POPUP_NEDITPixEnd;
        QTest::newRow("begin raised") << beg << 300 << 300 << 900 << 300 << 300 << 300;
        QTest::newRow("begin equal") << beg << 100 << 100 << 900 << 100 << -1 << -1;
        // Widening the range doesn't move the window: the box shows 50 while `eBeg` stays at 100.
        QTest::newRow("begin lowered") << beg << 50 << 100 << 900 << 50 << -1 << -1;
        QTest::newRow("begin at end") << beg << 900 << 899 << 900 << 899 << 899 << 899;
        // Held one pixel short of the other edge, 900 - 1 = 899, so the window never becomes empty
        // or reversed.
        QTest::newRow("begin beyond end") << beg << 1000 << 899 << 900 << 899 << 899 << 899;
        QTest::newRow("end lowered") << end << 700 << 100 << 700 << 700 << 700 << 700;
        QTest::newRow("end equal") << end << 900 << 100 << 900 << 900 << -1 << -1;
        QTest::newRow("end raised") << end << 950 << 100 << 900 << 950 << -1 << -1;
        QTest::newRow("end at begin") << end << 100 << 100 << 101 << 101 << 101 << 101;
        QTest::newRow("end below begin") << end << 20 << 100 << 101 << 101 << 101 << 101;
    }
    void pixelRangeBoxes() {
        QFETCH(int, box);
        QFETCH(int, typed);
        QFETCH(int, begin);
        QFETCH(int, end);
        QFETCH(int, shown);
        QFETCH(int, limit);
        QFETCH(int, cursorX);
        const bool isBegin = box == POPUP_NEDITPixBeg;
        const int numeric = isBegin ? PANEL_NEDITEdgeLeft : PANEL_NEDITEdgeRight;
        const int cursor = isBegin ? 2 : 3;
        eBeg = 100;
        eEnd = 900;
        SetCtrlVal(pHandle, numeric, static_cast<unsigned short>(4444));  // marks "unchanged"
        SetGraphCursor(pHandle, PANEL_BARGRAPH, cursor, 5.0, 0.5);
        // Neither start value is among the typed ones, so each entry is a real change. With the
        // end box at 1024, a typed begin of 1000 can only be held back by `eEnd`.
        SetCtrlVal(pPopup, POPUP_NEDITPixBeg, static_cast<unsigned short>(1));
        SetCtrlVal(pPopup, POPUP_NEDITPixEnd, static_cast<unsigned short>(1024));
        // A hidden widget can't take keyboard focus, so the box is shown while typing.
        SetCtrlAttribute(pPopup, box, ATTR_VISIBLE, 1);
        auto *spin = qobject_cast<QAbstractSpinBox *>(PopupCtrl(box));
        QVERIFY(spin);
        GetPanelWidget(pPopup)->activateWindow();
        spin->setFocus();
        // Selects the old number so that the typed digits replace it; Return then commits the
        // entry.
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, QString::number(typed));
        QTest::keyClick(spin, Qt::Key_Return);
        SetCtrlAttribute(pPopup, box, ATTR_VISIBLE, 0);

        QCOMPARE(int(eBeg), begin);
        QCOMPARE(int(eEnd), end);
        QCOMPARE(PopupVal(box), shown);
        QCOMPARE(MainVal(numeric), limit < 0 ? 4444 : limit);
        double x = 0, y = 0;
        QCOMPARE(GetGraphCursor(pHandle, PANEL_BARGRAPH, cursor, &x, &y), 0);
        QCOMPARE(x, cursorX < 0 ? 5.0 : double(cursorX));
        // A moved cursor is set to height 1.0, so 0.5 shows it was left alone.
        QCOMPARE(y, cursorX < 0 ? 0.5 : 1.0);
    }
};

QTEST_MAIN(TwoPointFitTest)
#include "test_two_point_fit.moc"
