// Calibration mode in the sensor through the popup's three buttons against
// a scripted sensor: the command-12 exchange, start (and the run loop it
// starts), end and set, and the lines the sensor's words cannot hold.
#include "calibration_bench.h"
#include "support/loop_guard.h"
#include "support/status_texts.h"

#include <QAbstractSpinBox>
#include <QtTest>

#include <cmath>

using namespace ravor;

// Drives the three buttons that talk to the sensor and checks both sides of each exchange: the
// words the peer received and what the program did with the answer or with its absence. QObject
// has to stay the first base, since moc requires it when a class has several; the set-up, the peer
// and the loop helpers are inherited from the bench.
class CalibrationModeTest : public QObject, public CalibrationBench {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(ShowProgramPanels());
        // Before any start in this run: ending restores the mode of start-up.
        QCOMPARE(int(oldMode), 0);
    }

    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // Runs first: oldMode still has its start value.
    void endNeverStartedRestoresModeZero() {
        // Started from 3, the mode can only reach 0 if the end button writes it. Later tests write
        // oldMode, so this slot has to stay the first one declared after the set-up.
        eMode = 3;
        SetCtrlVal(pHandle, PANEL_NUMEvalMode, 3);
        ClickPopup(POPUP_DiscardCalibration);
        QCOMPARE(StatusText(), kCalibrationStopped);
        QCOMPARE(int(eMode), 0);
        QCOMPARE(MainVal(PANEL_NUMEvalMode), 0);
    }

    void exchangeOnTheWire_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("subCode");
        QTest::addColumn<int>("word1");
        QTest::addColumn<int>("word2");
        // Start and end pass on words 1 and 2 of pp as they are; set replaces them with the
        // encoded line, 2.5 * 128 = 320 and 0 + 10000 = 10000.
        QTest::newRow("start") << int(POPUP_ActivateCalibration) << 1 << 101 << 102;
        QTest::newRow("end") << int(POPUP_DiscardCalibration) << 0 << 101 << 102;
        QTest::newRow("set") << int(POPUP_ButtonSaveCalValues) << 2 << 320 << 10000;
    }
    void exchangeOnTheWire() {
        QFETCH(int, button);
        QFETCH(int, subCode);
        QFETCH(int, word1);
        QFETCH(int, word2);
        // Distinct values make a displaced word visible: pp[i] belongs at byte 4 + 2 * i, so 103
        // has to stand at byte 10. Word 0 carries the sub-code in its place.
        for (int i = 0; i < PNUM; ++i) pp[i] = static_cast<unsigned short>(100 + i);
        SetCtrlAttribute(pPopup, POPUP_ButtonSaveCalValues, ATTR_DIMMED, 0);
        LoopGuard safety;
        QTimer stopper;
        stopStartedLoop(stopper);
        ClickPopup(button);

        QVERIFY(!peer->requests.isEmpty());
        // After a start the run loop adds requests of its own, so only the first one is the
        // calibration command.
        const QByteArray request = peer->requests.first();
        QCOMPARE(int(WordAt(request, 0)), int(protocol::kRequestSync));
        QCOMPARE(int(WordAt(request, 2)), 12);
        QCOMPARE(int(WordAt(request, 4)), subCode);
        QCOMPARE(int(WordAt(request, 6)), word1);
        QCOMPARE(int(WordAt(request, 8)), word2);
        for (int i = 3; i < 16; ++i) QCOMPARE(int(WordAt(request, 4 + 2 * i)), 100 + i);
        // The status noted as the request arrived; by now the box shows a later text.
        QCOMPARE(statusAtRequest.value(0), kResetWaiting);
        QCOMPARE(int(slope), int(kAnswerSlope));
        QCOMPARE(int(intersect), int(kAnswerIntercept));
        QCOMPARE(PopupReal(POPUP_NUMSlope), kAnswerSlope / 128.0);
        QCOMPARE(PopupReal(POPUP_NUMIntersect), -54.0);
    }

    // Another request waiting for its answer keeps the line: nothing is sent.
    void refusedWhileAnotherRequestWaits_data() {
        QTest::addColumn<int>("button");
        QTest::newRow("start") << int(POPUP_ActivateCalibration);
        QTest::newRow("end") << int(POPUP_DiscardCalibration);
        QTest::newRow("set") << int(POPUP_ButtonSaveCalValues);
    }
    void refusedWhileAnotherRequestWaits() {
        QFETCH(int, button);
        SetCtrlAttribute(pPopup, POPUP_ButtonSaveCalValues, ATTR_DIMMED, 0);
        slopeval = 2.5;  // a line that would be set: slope word 320
        interval = 0.0;
        // Markers that differ from 320 and 10000, so parameter words written before the refusal
        // would be noticed.
        slope = 111;
        intersect = 222;
        stop_flag = 0;
        {
            // Closed before the wait that follows, so a command held back rather than refused
            // could still go out and be counted.
            const ExchangeWaitScope waiting;
            ClickPopup(button);
            QCOMPARE(StatusText(), kCalibrationBusy);
        }
        QTest::qWait(50);
        QCOMPARE(peer->requests.size(), 0);
        QCOMPARE(peer->readNow().size(), 0);
        QVERIFY(!LiveLoopRunning());
        // Refused whole: the parameter words keep what they held, and a
        // live loop that ran would go on.
        QCOMPARE(int(slope), 111);
        QCOMPARE(int(intersect), 222);
        QCOMPARE(stop_flag, 0);
        stop_flag = 1;
    }

    void startAnsweredStartsTheRunLoop() {
        eMode = 3;
        oldMode = 1;
        SetCtrlVal(pHandle, PANEL_NUMEvalMode, 3);
        // The text stands only until the loop's first request: the status
        // box is looked at in every pass of events.
        QStringList seen;
        QTimer probe;
        connect(&probe, &QTimer::timeout, [&seen] {
            if (seen.isEmpty() || seen.last() != StatusText()) seen << StatusText();
        });
        // Started before the click, because the click blocks for the whole run and the text to be
        // caught appears within it.
        probe.start(0);
        LoopGuard safety;
        QTimer stopper;
        stopStartedLoop(stopper);
        ClickPopup(POPUP_ActivateCalibration);  // returns when the loop ends
        probe.stop();

        QVERIFY(loopSeen);
        QVERIFY2(seen.contains(kCalibrationOn), qPrintable(seen.join(" | ")));
        // The start saves the mode it found, so oldMode goes from 1 to 3; the numeric is switched
        // to 2 while eMode keeps 3.
        QCOMPARE(int(oldMode), 3);
        QCOMPARE(int(eMode), 3);
        QCOMPARE(MainVal(PANEL_NUMEvalMode), 2);
        QCOMPARE(PopupDimmed(POPUP_CheckStep1), 0);
        QCOMPARE(PopupDimmed(POPUP_CheckStep2), 0);
        QVERIFY(Commands().contains(8));
    }

    void startTimedOutChangesNothing() {
        peer->answer = {};
        eMode = 3;
        oldMode = 1;
        SetCtrlVal(pHandle, PANEL_NUMEvalMode, 3);
        // The mark for the time jump is the number of requests at this moment, so the call has to
        // precede the click.
        jumpTimeOnRequest();
        LoopGuard safety(3000);
        QTimer watch;
        connect(&watch, &QTimer::timeout, [this] { loopSeen = loopSeen || LiveLoopRunning(); });
        watch.start(1);
        ClickPopup(POPUP_ActivateCalibration);
        QCOMPARE(StatusText(), kTimeout);
        QVERIFY(!loopSeen);
        // Exactly one request: no retry after the time-out, and no command 8 that would come from
        // a loop.
        QCOMPARE(Commands(), QList<int>{12});
        QCOMPARE(int(oldMode), 1);
        QCOMPARE(MainVal(PANEL_NUMEvalMode), 3);
        QCOMPARE(PopupDimmed(POPUP_CheckStep1), 1);
        QCOMPARE(PopupDimmed(POPUP_CheckStep2), 1);
    }

    // Start pressed while the run loop runs: the click comes back at once,
    // with the loop still running; no second loop inside the first.
    void startDuringARunStartsNoSecondLoop() {
        LoopGuard safety;
        bool returnedWhileRunning = false;
        // Fires inside the loop that the Run click below keeps going, so the start button is
        // pressed in the middle of a run.
        QTimer::singleShot(100, [&] {
            QTimer failsafe;  // only a wrongly nested loop needs it
            failsafe.setSingleShot(true);
            connect(&failsafe, &QTimer::timeout, [] { stop_flag = 1; });
            failsafe.start(1000);
            ClickPopup(POPUP_ActivateCalibration);
            // False if the start had opened a second loop, since its click would then return only
            // after the failsafe had set stop_flag.
            returnedWhileRunning = stop_flag == 0 && LiveLoopRunning();
            QTest::mouseClick(Button(PANEL_BTNStop), Qt::LeftButton);
        });
        QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);
        QVERIFY(returnedWhileRunning);
        QVERIFY(Commands().contains(12));
        QCOMPARE(PopupDimmed(POPUP_CheckStep1), 0);
    }

    void endClosesTheProcedure_data() {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("status");
        QTest::newRow("answered") << true << kCalibrationStopped;
        QTest::newRow("time-out") << false << kTimeout;
    }
    void endClosesTheProcedure() {
        QFETCH(bool, answered);
        QFETCH(QString, status);
        if (!answered) {
            peer->answer = {};
            jumpTimeOnRequest();
        }
        // Three different modes (eMode 3, oldMode 1, numeric 2) tell the outcomes apart: an
        // answered end brings both to 1, a time-out leaves 3 and 2.
        eMode = 3;
        oldMode = 1;
        SetCtrlVal(pHandle, PANEL_NUMEvalMode, 2);
        SetCtrlVal(pHandle, PANEL_TOGGBTN_ParaII, 1);
        // The reverse of the closed state in every position, so nothing passes by having been
        // right beforehand.
        SetProcedureState("000000|11|11");
        SetCtrlVal(pPopup, POPUP_NUMSlope, 1.0f);
        ClickPopup(POPUP_DiscardCalibration);

        QCOMPARE(StatusText(), status);
        QCOMPARE(int(stop_flag), 1);
        QCOMPARE(ProcedureState(), QString("111111|00|00"));
        QVERIFY(!PopupShown());
        QCOMPARE(MainVal(PANEL_TOGGBTN_ParaII), 0);
        QCOMPARE(int(eMode), answered ? 1 : 3);
        QCOMPARE(MainVal(PANEL_NUMEvalMode), answered ? 1 : 2);
        QCOMPARE(PopupReal(POPUP_NUMSlope), answered ? kAnswerSlope / 128.0 : 1.0);
    }

    // End during the run loop: the loop ends once the callback has returned.
    void endStopsARunningLoop() {
        LoopGuard safety;
        int stopFlagAfterEnd = -1;
        QTimer::singleShot(100, [&] {
            ClickPopup(POPUP_DiscardCalibration);
            // Read before the loop gets control back, so the value is the one the end button left.
            stopFlagAfterEnd = stop_flag;
        });
        QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);  // returns when the loop ends
        QCOMPARE(stopFlagAfterEnd, 1);
        QVERIFY(!LiveLoopRunning());
        QVERIFY(Commands().contains(12));
    }

    void setEncodesTheLine_data() {
        QTest::addColumn<double>("slopeUm");
        QTest::addColumn<double>("interceptUm");
        QTest::addColumn<int>("slopeWord");
        QTest::addColumn<int>("interceptWord");
        QTest::newRow("2.5, 0") << 2.5 << 0.0 << 320 << 10000;
        // Both words are cut, not rounded: 2.99 * 128 = 382.72 gives 382, and 10000.75 gives
        // 10000. The fitted line's 4256.53 and 9945.75 likewise become 4256 and 9945.
        QTest::newRow("2.99 truncated") << 2.99 << 0.0 << 382 << 10000;
        QTest::newRow("intercept 0.75 truncated") << 2.5 << 0.75 << 320 << 10000;
        QTest::newRow("fitted example") << 14000.0 / 421 << -54.25 << 4256 << 9945;
        // The largest words that fit in 16 bits: 65534.72 is cut to 65534, and 55535 + 10000 is
        // 65535.
        QTest::newRow("largest") << 511.99 << 55535.0 << 65534 << 65535;
        QTest::newRow("smallest") << 0.0 << -10000.0 << 0 << 0;
    }
    void setEncodesTheLine() {
        QFETCH(double, slopeUm);
        QFETCH(double, interceptUm);
        QFETCH(int, slopeWord);
        QFETCH(int, interceptWord);
        // The peer is silenced because an answer would overwrite the two words under test.
        peer->answer = {};  // what was sent stays in slope and intersect
        jumpTimeOnRequest();
        slopeval = slopeUm;
        interval = interceptUm;
        SetCtrlAttribute(pPopup, POPUP_ButtonSaveCalValues, ATTR_DIMMED, 0);
        SetCtrlVal(pPopup, POPUP_NUMSlope, 1.0f);
        ClickPopup(POPUP_ButtonSaveCalValues);
        QCOMPARE(peer->requests.size(), 1);
        QCOMPARE(int(WordAt(peer->requests[0], 4)), 2);
        QCOMPARE(int(WordAt(peer->requests[0], 6)), slopeWord);
        QCOMPARE(int(WordAt(peer->requests[0], 8)), interceptWord);
        QCOMPARE(StatusText(), kTimeout);
        QCOMPARE(int(slope), slopeWord);
        QCOMPARE(int(intersect), interceptWord);
        QCOMPARE(PopupReal(POPUP_NUMSlope), 1.0);  // boxes unchanged
        // Dimmed although nothing was confirmed: a line is offered for sending once per fit.
        QCOMPARE(PopupDimmed(POPUP_ButtonSaveCalValues), 1);
        QVERIFY(PopupShown());
    }

    void setAnswered() {
        eMode = 3;
        oldMode = 1;
        stop_flag = 0;  // not the set's business
        SetCtrlVal(pHandle, PANEL_NUMEvalMode, 3);
        SetProcedureState("010100|11|11");
        ClickPopup(POPUP_ButtonSaveCalValues);
        // Saved first, because a failing comparison leaves the function and would skip the reset
        // of stop_flag.
        const int stopFlag = stop_flag;
        stop_flag = 1;
        QCOMPARE(stopFlag, 0);
        QCOMPARE(StatusText(), kCalibrationSet);
        QCOMPARE(int(slope), int(kAnswerSlope));
        QCOMPARE(int(intersect), int(kAnswerIntercept));
        QCOMPARE(PopupReal(POPUP_NUMSlope), kAnswerSlope / 128.0);
        QCOMPARE(PopupReal(POPUP_NUMIntersect), -54.0);
        QCOMPARE(int(eMode), 1);
        // The variable returns to the remembered mode 1, but the numeric shows 2; only an end
        // brings the two together.
        QCOMPARE(MainVal(PANEL_NUMEvalMode), 2);
        QCOMPARE(ProcedureState(), QString("111111|00|00"));
        QVERIFY(PopupShown());
    }

    // A line the two words cannot hold would set another line than the one
    // shown: it is never sent.
    void setRefusesLinesTheWordsCannotHold_data() {
        QTest::addColumn<double>("slopeUm");
        QTest::addColumn<double>("interceptUm");
        // 512 * 128 = 65536 is the first value past a 16-bit word.
        QTest::newRow("slope 512") << 512.0 << 0.0;
        QTest::newRow("negative slope") << -0.5 << 0.0;
        QTest::newRow("intercept below -10000") << 2.5 << -10000.5;
        // 65535.5 would fit once cut to 65535, so the limit has to apply to the uncut value.
        QTest::newRow("intercept above 55535") << 2.5 << 55535.5;
        // NaN is neither below nor above a limit, so the check has to ask whether a value is
        // inside the range.
        QTest::newRow("NaN slope") << std::nan("") << 0.0;
        QTest::newRow("infinite intercept") << 2.5 << HUGE_VAL;
    }
    void setRefusesLinesTheWordsCannotHold() {
        QFETCH(double, slopeUm);
        QFETCH(double, interceptUm);
        slopeval = slopeUm;
        interval = interceptUm;
        slope = 111;
        SetCtrlAttribute(pPopup, POPUP_ButtonSaveCalValues, ATTR_DIMMED, 0);
        ClickPopup(POPUP_ButtonSaveCalValues);
        // Lets pending events run, so that bytes sent despite the refusal would show up in the two
        // counts below.
        QTest::qWait(20);
        QVERIFY2(StatusText().startsWith("Line not set:"), qPrintable(StatusText()));
        QCOMPARE(PopupDimmed(POPUP_ButtonSaveCalValues), 1);
        QCOMPARE(peer->requests.size(), 0);
        QCOMPARE(peer->readNow().size(), 0);
        QCOMPARE(int(slope), 111);
    }
};

QTEST_MAIN(CalibrationModeTest)
#include "test_calibration_mode.moc"
