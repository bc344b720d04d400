// Calibration on the popup panel against a scripted peer: the command-12
// exchange of the three buttons, the two-point procedure and its state
// table, the fit and the lines it refuses, and the pixel-range boxes.
#include "calibration/popup.h"
#include "link/com232.h"
#include "live/gui.h"
#include "platform/observe.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "support/loop_guard.h"
#include "support/panel_fixture.h"
#include "support/pty_peer.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace ravor;

namespace {
// Neither answer word equals a word these tests send (101 and 102, 320 and 10000, or 4256 and 9945
// for the fitted line), so finding them in slope and intersect shows that the answer was stored
// over the request.
constexpr quint16 kAnswerSlope = 4257;      // 33.2578125 um/pixel
constexpr quint16 kAnswerIntercept = 9946;  // -54 um
const QString kTimeout = "Timeout-RS-232...";

QWidget *PopupCtrl(int id) { return GetCtrlWidget(pPopup, id); }
int PopupDimmed(int id) {
    // Starts at -1, so a read that stores nothing matches neither 0 nor 1 in the comparisons.
    int dimmed = -1;
    GetCtrlAttribute(pPopup, id, ATTR_DIMMED, &dimmed);
    return dimmed;
}
int PopupVal(int id) {
    int v = -1;
    GetCtrlVal(pPopup, id, &v);
    return v;
}
double PopupReal(int id) {
    double v = 0;
    GetCtrlVal(pPopup, id, &v);
    return v;
}
int MainVal(int id) {
    int v = -1;
    GetCtrlVal(pHandle, id, &v);
    return v;
}
bool PopupShown() { return GetPanelWidget(pPopup)->isVisible(); }
// Goes through the widget's own mouse handling, so a test that needs an accept, fit or set button
// clears its ATTR_DIMMED first. The call comes back when the button's handler does, which for a
// start that opens the run loop is after that loop has ended.
void ClickPopup(int id) { QTest::mouseClick(PopupCtrl(id), Qt::LeftButton); }
// A check box clicked as a user does: value change, then commit.
void ToggleCheck(int id) { qobject_cast<QAbstractButton *>(PopupCtrl(id))->click(); }

// No test checks these fourteen words; they keep a run loop supplied with answers while it runs.
QByteArray RunFrame() {
    return AnswerFrame(protocol::kAnswerSync, 8, {300, 700, 400, 0, 0, 512, 100, 2, 10, 20, 0, 800, 200, 0});
}

// The six controls of the procedure, in the order the state strings give
// them: step 1 box, step 2 box, accept 1, accept 2, fit, save.
const int kProcedure[6] = {POPUP_CheckStep1, POPUP_CheckStep2, POPUP_ButtonAcceptObject1,
                           POPUP_ButtonAcceptObject2, POPUP_ButtonDoFit, POPUP_ButtonSaveCalValues};

// "dddddd|cc|ff": dimmed of the six, check marks of steps 1 and 2, flags 1
// and 2; '-' in an expected state means as before.
QString ProcedureState() {
    // Positions are fixed: 0 to 5 hold the dimmed digits, 7 and 8 the check marks, 10 and 11 the
    // flags, with '|' at 6 and 9. SetProcedureState reads by these indices, so the two functions
    // have to change together.
    QString s;
    for (int id : kProcedure) s += QString::number(PopupDimmed(id));
    s += '|' + QString::number(PopupVal(POPUP_CheckStep1)) + QString::number(PopupVal(POPUP_CheckStep2));
    s += '|' + QString::number(flagstep1) + QString::number(flagstep2);
    return s;
}
void SetProcedureState(const QString &s) {
    // Walks kProcedure in the order ProcedureState writes it; another order there would give every
    // state string of the tests another meaning.
    for (int i = 0; i < 6; ++i) SetCtrlAttribute(pPopup, kProcedure[i], ATTR_DIMMED, s[i] == '1');
    SetCtrlVal(pPopup, POPUP_CheckStep1, s[7] == '1' ? 1 : 0);
    SetCtrlVal(pPopup, POPUP_CheckStep2, s[8] == '1' ? 1 : 0);
    flagstep1 = s[10] == '1';
    flagstep2 = s[11] == '1';
}
// Fills the '-' places of an expected state from the prior one, position by position:
// "00----|--|--" over "110110|01|10" gives "000110|01|10". The prior string must be at least as
// long as the expected one.
QString Resolve(const QString &expected, const QString &prior) {
    QString s = expected;
    for (int i = 0; i < s.size(); ++i)
        if (s[i] == '-') s[i] = prior[i];
    return s;
}
}  // namespace

// Each test sets the program's globals and panel controls, clicks a popup button and compares
// globals, controls, the status box and the requests the peer received. The click runs the whole
// exchange: the request goes out over the pseudo terminal, the peer's answer function builds the
// reply, and the button's handler finishes before the click returns. Tests of the time-out take
// the answer function away and replace the time source, so they need no real waiting.
class CalibrationTest : public QObject {
    Q_OBJECT
private slots:
    // The panels are shown once and shared by all tests, so init has to bring back whatever a test
    // may have left in them.
    void initTestCase() {
        QVERIFY(ShowProgramPanels());
        // Before any start in this run: ending restores the mode of start-up.
        QCOMPARE(int(oldMode), 0);
    }

    void init() {
        InitVars();
        DisplayPanel(pPopup);
        ResetProcedure();
        // The two points of the worked example, (241, 7960) and (662, 21960), written after
        // InitVars and ResetProcedure so that neither call can overwrite them.
        pixel[0] = 241;
        pixel[1] = 662;
        umeter[0] = 7960;
        umeter[1] = 21960;
        // With these two values a set sends slope word 2.5 * 128 = 320 and intercept word 0 +
        // 10000 = 10000.
        slopeval = 2.5;
        interval = 0.0;
        // The order matters from here: the peer has to exist before its path can be named as the
        // port, and the port has to be open before the receive callback is installed on it.
        peer = std::make_unique<PtyPeer>();
        QVERIFY(peer->isOpen());
        UsePorts({peer->path()});
        QCOMPARE(OpenComConfig(com, "", 19200, 0, 8, 1, 4096, 4096), 0);
        InstallComCallback(com, eventMask, protocol::kFrameBytes, ravor::sync, RX_Receive_Function, nullptr);
        statusAtRequest.clear();
        loopSeen = false;
        answerSensor();
    }

    void cleanup() {
        // The time source set by jumpTimeOnRequest holds a plain pointer to the peer, so it is
        // taken out before peer.reset() destroys the object it points to.
        SetTimerSource({});
        stop_flag = 1;
        CloseCom(com);
        LineChanged();  // as the program closes a port: nothing of this test's line is awaited
        peer.reset();
    }

    // Runs first: oldMode still has its start value.
    void endNeverStartedRestoresModeZero() {
        // Mode 3 differs from the expected 0, so the later comparison can only pass if the end
        // button wrote the mode. Qt Test runs the slots in the order they are declared, so this
        // one has to stay ahead of the tests that write oldMode.
        eMode = 3;
        SetCtrlVal(pHandle, PANEL_NUMEvalMode, 3);
        ClickPopup(POPUP_DiscardCalibration);
        QCOMPARE(StatusText(), QString("Calibration stopped successfully!"));
        QCOMPARE(int(eMode), 0);
        QCOMPARE(MainVal(PANEL_NUMEvalMode), 0);
    }

    // ---- the exchange ------------------------------------------------------

    void exchangeOnTheWire_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("subCode");
        QTest::addColumn<int>("word1");
        QTest::addColumn<int>("word2");
        // Start and end leave parameter words 1 and 2 as they stand in pp (101, 102), while set
        // puts the encoded line there: 2.5 um per pixel as 320 and 0 um as 10000.
        QTest::newRow("start") << int(POPUP_ActivateCalibration) << 1 << 101 << 102;
        QTest::newRow("end") << int(POPUP_DiscardCalibration) << 0 << 101 << 102;
        QTest::newRow("set") << int(POPUP_ButtonSaveCalValues) << 2 << 320 << 10000;
    }
    void exchangeOnTheWire() {
        QFETCH(int, button);
        QFETCH(int, subCode);
        QFETCH(int, word1);
        QFETCH(int, word2);
        // Every word gets its own value, so a shifted or swapped word shows up: word 3 has to
        // arrive as 103 at byte 10, word 15 as 115 at byte 34.
        for (int i = 0; i < PNUM; ++i) pp[i] = static_cast<unsigned short>(100 + i);
        SetCtrlAttribute(pPopup, POPUP_ButtonSaveCalValues, ATTR_DIMMED, 0);
        LoopGuard safety;
        QTimer stopper;
        // Only the start row opens a run loop; without the stopper its click would not return
        // until the guard stepped in.
        stopStartedLoop(stopper);
        ClickPopup(button);

        QVERIFY(!peer->requests.isEmpty());
        // The first request is the one to look at, because a start is followed by the command-8
        // requests of the run loop.
        const QByteArray request = peer->requests.first();
        QCOMPARE(int(WordAt(request, 0)), int(protocol::kRequestSync));
        QCOMPARE(int(WordAt(request, 2)), 12);
        QCOMPARE(int(WordAt(request, 4)), subCode);
        QCOMPARE(int(WordAt(request, 6)), word1);
        QCOMPARE(int(WordAt(request, 8)), word2);
        for (int i = 3; i < 16; ++i) QCOMPARE(int(WordAt(request, 4 + 2 * i)), 100 + i);
        // The text is the one noted by the peer when the request came in, since later texts
        // replace it in the status box. value(0) gives an empty string if no command 12 arrived,
        // so the comparison fails without reading past the list.
        QCOMPARE(statusAtRequest.value(0), QString("Reset Max/Min values..."));
        QCOMPARE(int(slope), int(kAnswerSlope));
        QCOMPARE(int(intersect), int(kAnswerIntercept));
        // Division by 128 is exact in binary, so 33.2578125 survives even a single-precision box.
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
        // Marker values unlike any word a set would send or the peer would answer, so a change of
        // either parameter word is noticed.
        slope = 111;
        intersect = 222;
        stop_flag = 0;
        {
            // The scope stands in for a request that awaits its answer; it closes before the wait
            // below, so a command that was merely put off would still have the chance to go out
            // and be counted.
            const ExchangeWaitScope waiting;
            ClickPopup(button);
            QCOMPARE(StatusText(), QString("Line busy - calibration command not sent!"));
        }
        // Runs the event loop for a while, since the peer can only see bytes that have had time to
        // pass through the line.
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

    // ---- start ---------------------------------------------------------------

    void startAnsweredStartsTheRunLoop() {
        // Current mode and remembered mode start out different, so that oldMode going from 1 to 3
        // proves that the start saved the mode it found.
        eMode = 3;
        oldMode = 1;
        SetCtrlVal(pHandle, PANEL_NUMEvalMode, 3);
        // The text stands only until the loop's first request: the status
        // box is looked at in every pass of events.
        QStringList seen;
        QTimer probe;
        // Only changes are kept, so the list stays short although the timer fires in every pass.
        connect(&probe, &QTimer::timeout, [&seen] {
            if (seen.isEmpty() || seen.last() != StatusText()) seen << StatusText();
        });
        probe.start(0);
        LoopGuard safety;
        QTimer stopper;
        stopStartedLoop(stopper);
        ClickPopup(POPUP_ActivateCalibration);  // returns when the loop ends
        probe.stop();

        QVERIFY(loopSeen);
        QVERIFY2(seen.contains("Calibration activated!"), qPrintable(seen.join(" | ")));
        QCOMPARE(int(oldMode), 3);
        QCOMPARE(int(eMode), 3);
        // The numeric moves to 2 while eMode itself stays at 3: the box on the main panel and the
        // variable part ways here.
        QCOMPARE(MainVal(PANEL_NUMEvalMode), 2);
        QCOMPARE(PopupDimmed(POPUP_CheckStep1), 0);
        QCOMPARE(PopupDimmed(POPUP_CheckStep2), 0);
        // A command 8 among the requests shows that the loop did send something and was not merely
        // flagged as running.
        QVERIFY(Commands().contains(8));
    }

    void startTimedOutChangesNothing() {
        peer->answer = {};
        eMode = 3;
        oldMode = 1;
        SetCtrlVal(pHandle, PANEL_NUMEvalMode, 3);
        // Has to come before the click, because it takes the present number of requests as its
        // mark and lets time jump once that number grows.
        jumpTimeOnRequest();
        LoopGuard safety(3000);
        QTimer watch;
        // No loop is expected, so this timer only watches and does not stop one; the result is
        // latched, so that even a loop that was over again before the check would count.
        connect(&watch, &QTimer::timeout, [this] { loopSeen = loopSeen || LiveLoopRunning(); });
        watch.start(1);
        ClickPopup(POPUP_ActivateCalibration);
        QCOMPARE(StatusText(), kTimeout);
        QVERIFY(!loopSeen);
        // The exact list matters: one command 12, no repetition after the time-out and no command
        // 8 from a loop.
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
        // The Run click further down blocks until its loop ends, so this callback is served from
        // inside the running loop, which is where the start button has to be pressed.
        QTimer::singleShot(100, [&] {
            QTimer failsafe;  // only a wrongly nested loop needs it
            failsafe.setSingleShot(true);
            connect(&failsafe, &QTimer::timeout, [] { stop_flag = 1; });
            failsafe.start(1000);
            ClickPopup(POPUP_ActivateCalibration);
            // Read directly after the click. Had the start opened a loop of its own, the click
            // would have come back only after the failsafe had set stop_flag to 1, and the result
            // would be false.
            returnedWhileRunning = stop_flag == 0 && LiveLoopRunning();
            QTest::mouseClick(Button(PANEL_BTNStop), Qt::LeftButton);
        });
        QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);
        QVERIFY(returnedWhileRunning);
        // The start was still carried out: its command 12 went over the line in the middle of the
        // run, and step 1 was enabled.
        QVERIFY(Commands().contains(12));
        QCOMPARE(PopupDimmed(POPUP_CheckStep1), 0);
    }

    // ---- end -----------------------------------------------------------------

    void endClosesTheProcedure_data() {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("status");
        QTest::newRow("answered") << true << "Calibration stopped successfully!";
        QTest::newRow("time-out") << false << kTimeout;
    }
    void endClosesTheProcedure() {
        QFETCH(bool, answered);
        QFETCH(QString, status);
        // Without an answer the end still closes the procedure on the program's side, but the mode
        // and the slope box stay as they were, because these wait for the sensor's confirmation.
        if (!answered) {
            peer->answer = {};
            jumpTimeOnRequest();
        }
        eMode = 3;
        oldMode = 1;
        SetCtrlVal(pHandle, PANEL_NUMEvalMode, 2);
        SetCtrlVal(pHandle, PANEL_TOGGBTN_ParaII, 1);
        // Every position is the opposite of the closed state "111111|00|00", so each control and
        // flag has to be written by the end button to pass.
        SetProcedureState("000000|11|11");
        SetCtrlVal(pPopup, POPUP_NUMSlope, 1.0f);
        ClickPopup(POPUP_DiscardCalibration);

        QCOMPARE(StatusText(), status);
        QCOMPARE(int(stop_flag), 1);
        QCOMPARE(ProcedureState(), QString("111111|00|00"));
        QVERIFY(!PopupShown());
        QCOMPARE(MainVal(PANEL_TOGGBTN_ParaII), 0);
        // Answered, the mode returns to the remembered 1; timed out, eMode keeps 3 and the numeric
        // keeps 2.
        QCOMPARE(int(eMode), answered ? 1 : 3);
        QCOMPARE(MainVal(PANEL_NUMEvalMode), answered ? 1 : 2);
        QCOMPARE(PopupReal(POPUP_NUMSlope), answered ? kAnswerSlope / 128.0 : 1.0);
    }

    // End during the run loop: the loop ends once the callback has returned.
    void endStopsARunningLoop() {
        LoopGuard safety;
        // Starts at a value stop_flag is not expected to take, so a callback that did not run
        // cannot pass for a set flag.
        int stopFlagAfterEnd = -1;
        QTimer::singleShot(100, [&] {
            ClickPopup(POPUP_DiscardCalibration);
            // Taken before control goes back to the loop, to show that the flag comes from the end
            // button and not from the loop's own finish.
            stopFlagAfterEnd = stop_flag;
        });
        QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);  // returns when the loop ends
        QCOMPARE(stopFlagAfterEnd, 1);
        QVERIFY(!LiveLoopRunning());
        QVERIFY(Commands().contains(12));
    }

    // ---- set -----------------------------------------------------------------

    void setEncodesTheLine_data() {
        QTest::addColumn<double>("slopeUm");
        QTest::addColumn<double>("interceptUm");
        QTest::addColumn<int>("slopeWord");
        QTest::addColumn<int>("interceptWord");
        // Slope word = slope * 128 and intercept word = intercept + 10000, both cut to whole
        // numbers: 2.99 * 128 = 382.72 gives 382, and 0.75 + 10000 gives 10000.
        QTest::newRow("2.5, 0") << 2.5 << 0.0 << 320 << 10000;
        QTest::newRow("2.99 truncated") << 2.99 << 0.0 << 382 << 10000;
        QTest::newRow("intercept 0.75 truncated") << 2.5 << 0.75 << 320 << 10000;
        // 14000 / 421 * 128 = 4256.53 gives 4256, and -54.25 + 10000 = 9945.75 gives 9945.
        QTest::newRow("fitted example") << 14000.0 / 421 << -54.25 << 4256 << 9945;
        // The upper end of 16 bits: 511.99 * 128 = 65534.72 gives 65534, and 55535 + 10000 gives
        // 65535.
        QTest::newRow("largest") << 511.99 << 55535.0 << 65534 << 65535;
        QTest::newRow("smallest") << 0.0 << -10000.0 << 0 << 0;
    }
    void setEncodesTheLine() {
        QFETCH(double, slopeUm);
        QFETCH(double, interceptUm);
        QFETCH(int, slopeWord);
        QFETCH(int, interceptWord);
        // With an answer, 4257 and 9946 would replace the sent words and hide the encoding.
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
        // The set button is dimmed after a time-out too, so sending the line again takes another
        // fit first.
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
        // Copied and put back to 1 before any comparison, because a failing QCOMPARE leaves the
        // function at once.
        const int stopFlag = stop_flag;
        stop_flag = 1;
        QCOMPARE(stopFlag, 0);
        QCOMPARE(StatusText(), QString("New Calibration values in activated in RAM!"));
        QCOMPARE(int(slope), int(kAnswerSlope));
        QCOMPARE(int(intersect), int(kAnswerIntercept));
        QCOMPARE(PopupReal(POPUP_NUMSlope), kAnswerSlope / 128.0);
        QCOMPARE(PopupReal(POPUP_NUMIntersect), -54.0);
        QCOMPARE(int(eMode), 1);
        // Unlike after an end, the numeric does not follow the mode: eMode returns to the
        // remembered 1 while the box shows 2.
        QCOMPARE(MainVal(PANEL_NUMEvalMode), 2);
        QCOMPARE(ProcedureState(), QString("111111|00|00"));
        QVERIFY(PopupShown());
    }

    // A line the two words cannot hold would set another line than the one
    // shown: it is never sent.
    void setRefusesLinesTheWordsCannotHold_data() {
        QTest::addColumn<double>("slopeUm");
        QTest::addColumn<double>("interceptUm");
        // 512 * 128 = 65536, one more than a 16-bit word holds.
        QTest::newRow("slope 512") << 512.0 << 0.0;
        QTest::newRow("negative slope") << -0.5 << 0.0;
        // -10000.5 + 10000 = -0.5 would be cut to 0, and 55535.5 in the next row to 65535; both
        // would fit after cutting, so the limits have to be checked on the uncut values.
        QTest::newRow("intercept below -10000") << 2.5 << -10000.5;
        QTest::newRow("intercept above 55535") << 2.5 << 55535.5;
        // Comparisons with NaN are false, so a check that only looks for "too small" or "too
        // large" would let this row through.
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
        // Gives a request that was sent after all the time to reach the peer before the count is
        // taken.
        QTest::qWait(20);
        QVERIFY2(StatusText().startsWith("Line not set:"), qPrintable(StatusText()));
        QCOMPARE(PopupDimmed(POPUP_ButtonSaveCalValues), 1);
        QCOMPARE(peer->requests.size(), 0);
        QCOMPARE(peer->readNow().size(), 0);
        QCOMPARE(int(slope), 111);
    }

    // ---- the procedure ---------------------------------------------------------

    // Each operation from a state of its own: what it must change, and that
    // it leaves everything else ('-') as it was.
    void procedureStateTable_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("prior");
        QTest::addColumn<QString>("expected");
        QTest::newRow("start answered") << "start" << "110110|01|10" << "00----|--|--";
        // The two steps exclude each other: checking step 1 enables accept 1, dims accept 2 and
        // clears the mark of step 2. Unchecking dims both accept buttons.
        QTest::newRow("step 1 checked") << "check1" << "001001|01|01" << "--01--|10|--";
        QTest::newRow("step 1 unchecked") << "check1" << "000010|11|10" << "--11--|0-|--";
        QTest::newRow("step 2 checked") << "check2" << "000110|10|10" << "--10--|01|--";
        QTest::newRow("step 2 unchecked") << "check2" << "000001|11|01" << "--11--|-0|--";
        // Accepting closes its own step and sets its flag, but the fit is enabled only when the
        // other flag is set already: "000011|11|01" becomes "101001|01|11". With flag 2 at 0, as
        // in the next row, the fit stays dimmed.
        QTest::newRow("accept 1, object 2 taken") << "accept1" << "000011|11|01" << "1-1-0-|0-|1-";
        QTest::newRow("accept 1 alone") << "accept1" << "000010|10|00" << "1-1---|0-|1-";
        QTest::newRow("accept 2, object 1 taken") << "accept2" << "000011|11|10" << "-1-10-|-0|-1";
        QTest::newRow("accept 2 alone") << "accept2" << "000011|01|00" << "-1-1--|-0|-1";
        QTest::newRow("fit") << "fit" << "101001|01|11" << "----10|--|--";
        QTest::newRow("set answered") << "set" << "010100|11|11" << "111111|00|00";
        // A set without an answer dims only the set button and leaves the rest of the procedure
        // standing, whereas an end closes everything either way.
        QTest::newRow("set time-out") << "set timeout" << "010100|10|11" << "-----1|--|--";
        QTest::newRow("end answered") << "end" << "000000|11|11" << "111111|00|00";
        QTest::newRow("end time-out") << "end timeout" << "010100|01|10" << "111111|00|00";
    }
    void procedureStateTable() {
        QFETCH(QString, op);
        QFETCH(QString, prior);
        QFETCH(QString, expected);
        if (op.endsWith("timeout")) {
            peer->answer = {};
            jumpTimeOnRequest();
        }
        // The prior state also decides what a toggle means: the same click checks a box whose mark
        // is 0 and unchecks one whose mark is 1.
        SetProcedureState(prior);
        QCOMPARE(ProcedureState(), prior);
        LoopGuard safety;
        QTimer stopper;
        stopStartedLoop(stopper);
        if (op == "start") ClickPopup(POPUP_ActivateCalibration);
        else if (op == "check1") ToggleCheck(POPUP_CheckStep1);
        else if (op == "check2") ToggleCheck(POPUP_CheckStep2);
        else if (op == "accept1") ClickPopup(POPUP_ButtonAcceptObject1);
        else if (op == "accept2") ClickPopup(POPUP_ButtonAcceptObject2);
        else if (op == "fit") ClickPopup(POPUP_ButtonDoFit);
        else if (op.startsWith("set")) ClickPopup(POPUP_ButtonSaveCalValues);
        else if (op.startsWith("end")) ClickPopup(POPUP_DiscardCalibration);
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
        // 345 and 12345 differ from both stored points, so a value taken from an old point cannot
        // pass.
        Mvalue = 345;
        SetCtrlVal(pPopup, sizeBox, static_cast<unsigned short>(12345));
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
        // 241 * 14000 / 421 = 8014.25, and 7960 - 8014.25 = -54.25. The literal figures below are
        // rounded, hence their wider tolerances.
        QVERIFY(qAbs(interval - (7960 - 241 * 14000.0 / 421)) < 1e-6);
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
        // Equal pixel values would make the divisor 662 - 241 of the example into 0.
        QTest::newRow("same pixel value") << 400.0 << 7960.0 << 400.0 << 21960.0
                                          << "No line: both objects gave the same pixel value!";
        QTest::newRow("negative slope") << 241.0 << 21960.0 << 662.0 << 7960.0 << "Line not usable:";
        // 5120 um over 10 pixels is exactly 512; the intercept of -5120 is within range, so only
        // the slope can be the reason.
        QTest::newRow("slope 512") << 10.0 << 0.0 << 20.0 << 5120.0 << "Line not usable:";
        // Slope 100.01 gives the intercept 0 - 100 * 100.01 = -10001, just below the limit. In the
        // next row slope 0.01 gives 55537 - 1 = 55536, just above the other one.
        QTest::newRow("intercept below -10000") << 100.0 << 0.0 << 200.0 << 10001.0 << "Line not usable:";
        QTest::newRow("intercept above 55535") << 100.0 << 55537.0 << 200.0 << 55538.0 << "Line not usable:";
        QTest::newRow("slope just below 512") << 10.0 << 0.0 << 20.0 << 5119.0 << "";
        // Both limits belong to the permitted range: slope 100 gives 0 - 10000 = -10000, and slope
        // 1 in the next row gives 55635 - 100 = 55535.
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
        // A marker: an accepted fit must leave the status box alone, a refused one must replace
        // the text.
        SetCtrlVal(pHandle, PANEL_STATUS, "before");
        SetCtrlAttribute(pPopup, POPUP_ButtonDoFit, ATTR_DIMMED, 0);
        ClickPopup(POPUP_ButtonDoFit);
        QCOMPARE(PopupDimmed(POPUP_ButtonDoFit), 1);
        // Holds for refused lines as well: equal pixel values must not leave an infinity or NaN in
        // the variables or the boxes.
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

    // ---- pixel range -------------------------------------------------------------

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
        // The boxes only narrow the range of 100 to 900: a begin of 50 stays visible in the box,
        // but eBeg, the limit numeric and the cursor do not move.
        QTest::newRow("begin lowered") << beg << 50 << 100 << 900 << 50 << -1 << -1;
        // Begin stays at least one pixel below end, so 900 becomes 899 and the box is corrected as
        // well; in the same way an end of 100 or 20 becomes 101.
        QTest::newRow("begin at end") << beg << 900 << 899 << 900 << 899 << 899 << 899;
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
        // The boxes start at values no row types, so that every entry, even 100 or 900, is a
        // change of the box.
        SetCtrlVal(pPopup, POPUP_NEDITPixBeg, static_cast<unsigned short>(1));
        SetCtrlVal(pPopup, POPUP_NEDITPixEnd, static_cast<unsigned short>(1024));
        // A hidden widget cannot hold the keyboard focus, so the box is shown for the typing and
        // hidden again afterwards.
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
        // A moved cursor is also set to height 1.0, so an untouched 0.5 shows that it was not
        // written at all.
        QCOMPARE(y, cursorX < 0 ? 0.5 : 1.0);
    }

private:
    // The peer answers command 12 with the sensor's line words, noting the
    // status box as the request arrives, and command 8 with a run frame.
    void answerSensor() {
        peer->answer = [this](const QByteArray &request) {
            const int command = WordAt(request, 2);
            if (command == 12) {
                statusAtRequest << StatusText();
                return AnswerFrame(protocol::kAnswerSync, 12, {kAnswerSlope, kAnswerIntercept});
            }
            // A command other than 8 and 12 gets an empty array, that is, no answer bytes.
            return command == 8 ? RunFrame() : QByteArray();
        };
    }

    // Time stands still until the peer has the request, then jumps past the
    // limit; after many reads far ahead, so a wait never hangs.
    void jumpTimeOnRequest() {
        PtyPeer *p = peer.get();
        const qsizetype before = p->requests.size();
        // Shared, because the lambda cannot change a value it captured by copy, and copies of it
        // should go on with the same count.
        auto reads = std::make_shared<int>(0);
        // Before the request time reads 10.0, afterwards 10.0 + 2 * TIMEOUT, so a wait that began
        // at 10.0 has run over its limit on the next read.
        SetTimerSource([=] {
            if (++*reads > 200000) return 1e6;
            return p->requests.size() > before ? 10.0 + 2 * TIMEOUT : 10.0;
        });
    }

    // Stops a run loop the moment one runs, as the Stop button does.
    void stopStartedLoop(QTimer &timer) {
        loopSeen = false;
        connect(&timer, &QTimer::timeout, [this] {
            // Once stop_flag is set the click is not repeated while the loop is still winding
            // down.
            if (!LiveLoopRunning() || stop_flag != 0) return;
            loopSeen = true;
            QTest::mouseClick(Button(PANEL_BTNStop), Qt::LeftButton);
        });
        timer.start(1);
    }

    QList<int> Commands() {
        QList<int> commands;
        for (const QByteArray &f : peer->requests) commands << WordAt(f, 2);
        return commands;
    }

    // Renewed by init for every test, so requests and answers of one test do not reach the next.
    std::unique_ptr<PtyPeer> peer;
    QStringList statusAtRequest;
    bool loopSeen = false;
};

// A class with Q_OBJECT in a .cpp file needs its moc output included in that same file, after the
// class.
QTEST_MAIN(CalibrationTest)
#include "test_calibration.moc"
