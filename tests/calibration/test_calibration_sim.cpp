// Calibration end to end against the simulated sensor, paced at the line
// rate, through the real buttons: a whole two-point pass that leaves the
// new line in the sensor's RAM, a sensor that stops answering midway, and a
// calibration command refused while the video loop reads a block.
//
// The simulated object has one size per process, so the second reference
// object is measured by a second simulator started with another diameter
// (calibration mode is started anew on it).
#include "calibration/popup.h"
#include "link/com232.h"
#include "live/gui.h"
#include "platform/observe.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "support/loop_guard.h"
#include "support/panel_fixture.h"
#include "support/sim_port.h"
#include "support/status_texts.h"

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace ravor;

namespace {
int PopupDimmed(int id) {
    int dimmed = -1;
    GetCtrlAttribute(pPopup, id, ATTR_DIMMED, &dimmed);
    return dimmed;
}
int MainVal(int id) {
    int v = -1;
    GetCtrlVal(pHandle, id, &v);
    return v;
}
void ClickPopup(int id) { QTest::mouseClick(GetCtrlWidget(pPopup, id), Qt::LeftButton); }
void ToggleCheck(int id) { qobject_cast<QAbstractButton *>(GetCtrlWidget(pPopup, id))->click(); }
bool PopupShown() { return GetPanelWidget(pPopup)->isVisible(); }

// Requests the simulator logged, by command.
int Logged(const QByteArray &log, int command) {
    return log.count(QByteArray("rx command ") + QByteArray::number(command) + ' ');
}
}  // namespace

class CalibrationSimTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(ShowProgramPanels());
        QVERIFY(state.isValid());
    }

    void init() {
        InitVars();
        ccdtype = 0;
        ccdmaxpixel = 1024;
        eMode = 1;
        SetCtrlVal(pHandle, PANEL_NUMEvalMode, 1);
        SetCtrlVal(pHandle, PANEL_RBTRam, 1);
        SetCtrlVal(pHandle, PANEL_RBTEeprom, 0);
        SetCtrlVal(pHandle, PANEL_RBTFile, 0);
        DisplayPanel(pPopup);
        ResetProcedure();
        safety = std::make_unique<LoopGuard>();
    }

    void cleanup() {
        safety.reset();
        stop_flag = 1;
        CloseCom(com);
        LineChanged();  // as the program closes a port: nothing of this test's line is awaited
        sim.reset();
        QFile::remove(state.filePath("eeprom.dat"));
    }

    void wholePassSetsTheLineInRam() {
        QVERIFY(startSim({"--drift", "0", "--diameter", "200"}));
        QVERIFY(startCalibrationAndMeasure());
        ToggleCheck(POPUP_CheckStep1);
        SetCtrlVal(pPopup, POPUP_NUMObj1Size, static_cast<unsigned short>(7960));
        ClickPopup(POPUP_ButtonAcceptObject1);
        const unsigned short object1 = Mvalue;
        QVERIFY2(object1 > 150 && object1 < 250, qPrintable(QString::number(object1)));  // the width
        QCOMPARE(pixel[0], double(object1));

        CloseCom(com);
        QVERIFY(startSim({"--drift", "0", "--diameter", "500", "--verbose"}));
        QVERIFY(startCalibrationAndMeasure());
        ToggleCheck(POPUP_CheckStep2);
        SetCtrlVal(pPopup, POPUP_NUMObj2Size, static_cast<unsigned short>(21960));
        ClickPopup(POPUP_ButtonAcceptObject2);
        const unsigned short object2 = Mvalue;
        QVERIFY2(object2 > 450 && object2 < 550, qPrintable(QString::number(object2)));
        QCOMPARE(PopupDimmed(POPUP_ButtonDoFit), 0);

        ClickPopup(POPUP_ButtonDoFit);
        const double expectedSlope = 14000.0 / (object2 - object1);
        QVERIFY(qAbs(slopeval - expectedSlope) < 1e-9);
        QVERIFY(qAbs(interval - (7960 - object1 * expectedSlope)) < 1e-6);
        QCOMPARE(PopupDimmed(POPUP_ButtonSaveCalValues), 0);
        ClickPopup(POPUP_ButtonSaveCalValues);
        QCOMPARE(StatusText(), kCalibrationSet);
        const int slopeWord = int(slopeval * 128), interceptWord = int(interval + 10000);

        slope = intersect = 0;
        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);  // from RAM
        QCOMPARE(StatusText(), kGetOk);
        QCOMPARE(int(slope), slopeWord);
        QCOMPARE(int(intersect), interceptWord);

        ClickPopup(POPUP_DiscardCalibration);
        QCOMPARE(StatusText(), kCalibrationStopped);
        QCOMPARE(int(slope), slopeWord);  // the sensor still holds the line
        QCOMPARE(int(intersect), interceptWord);
        QVERIFY(!PopupShown());
        QCOMPARE(int(eMode), 1);
        QCOMPARE(MainVal(PANEL_NUMEvalMode), 1);
        const QByteArray log = sim->process().readAllStandardError();
        QCOMPARE(Logged(log, 12), 3);  // start, set, end on this sensor
    }

    // The sensor goes silent after the start: set and end each end with the
    // time-out text, and the window serves clicks during the waits (a Set
    // pressed meanwhile is refused as busy).
    void sensorSilentMidway() {
        QVERIFY(startSim({"--drift", "0", "--diameter", "200"}));
        QVERIFY(startCalibrationAndMeasure());
        CloseCom(com);
        QVERIFY(startSim({"--drift", "0", "--diameter", "200", "--mute", "12", "--verbose"}));
        slopeval = 33.0;
        interval = -50.0;

        for (int button : {POPUP_ButtonSaveCalValues, POPUP_DiscardCalibration}) {
            SetCtrlAttribute(pPopup, POPUP_ButtonSaveCalValues, ATTR_DIMMED, 0);
            QString servedWhileWaiting;
            QTimer::singleShot(300, [&servedWhileWaiting] {
                if (!ExchangeWaiting()) return;
                ClickPopup(POPUP_ButtonSaveCalValues);
                servedWhileWaiting = StatusText();
            });
            ClickPopup(button);
            QCOMPARE(StatusText(), kTimeout);
            QCOMPARE(servedWhileWaiting, kCalibrationBusy);
        }
        QVERIFY(!PopupShown());
        QCOMPARE(MainVal(PANEL_TOGGBTN_ParaII), 0);
        QCOMPARE(PopupDimmed(POPUP_CheckStep1), 1);
        QCOMPARE(Logged(sim->process().readAllStandardError(), 12), 2);  // the refused ones never left
    }

    // While the video loop waits for a block, a calibration command is
    // refused and never reaches the sensor; the video loop goes on.
    void refusedWhileTheVideoLoopReadsABlock() {
        QVERIFY(startSim({"--drift", "0", "--verbose"}));
        QString status;
        int blocksBefore = 0;
        QByteArray log;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            log += sim->process().readAllStandardError();
            if (status.isEmpty()) {
                if (!LiveLoopRunning() || !ExchangeWaiting() || Logged(log, 11) + Logged(log, 9) < 2) return;
                ClickPopup(POPUP_ActivateCalibration);
                status = StatusText();
                blocksBefore = Logged(log, 11) + Logged(log, 9);
                return;
            }
            if (Logged(log, 11) + Logged(log, 9) >= blocksBefore + 3) {
                poll.stop();
                QTest::mouseClick(Button(PANEL_BTNStop), Qt::LeftButton);
            }
        });
        poll.start(1);
        QTest::mouseClick(Button(PANEL_BTNVideo), Qt::LeftButton);  // returns when the loop ends
        QTest::qWait(100);
        log += sim->process().readAllStandardError();
        QCOMPARE(status, kCalibrationBusy);
        QVERIFY(Logged(log, 11) + Logged(log, 9) >= blocksBefore + 3);
        QCOMPARE(Logged(log, 12), 0);
        QCOMPARE(PopupDimmed(POPUP_CheckStep1), 1);
    }

    // Calibration started while the run loop waits for a run frame: that
    // frame comes in first, and the request still carries sub-code 1, so
    // the sensor is in calibration mode; the run goes on.
    void activateWhileARunFrameIsOnItsWay() {
        QVERIFY(startSim({"--drift", "0", "--verbose"}));
        QString status;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            // A request written, its answer not yet in.
            if (!status.isEmpty() || !LiveLoopRunning() || stop_flag != 0 || rx_flag != 0 || Mvalue == 0) return;
            ClickPopup(POPUP_ActivateCalibration);
            status = StatusText();
            QTimer::singleShot(200, [] { QTest::mouseClick(Button(PANEL_BTNStop), Qt::LeftButton); });
        });
        Mvalue = 0;
        poll.start(1);
        QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);  // returns when the loop ends
        QCOMPARE(status, kCalibrationOn);
        QTest::qWait(100);
        const QByteArray log = sim->process().readAllStandardError();
        QVERIFY2(log.contains("calibration mode on"), log.right(600).constData());
        QVERIFY(!log.contains("unknown sub-code"));
        QVERIFY(Logged(log, 8) > Logged(log.left(log.indexOf("rx command 12 ")), 8));  // the run went on
    }

private:
    bool startSim(QStringList args) {
        sim = std::make_unique<SimProcess>();
        return StartSimOnPort(*sim, args, state.filePath("eeprom.dat"));
    }

    // Start calibration: the run loop it starts is stopped once a few
    // frames have given a measured value.
    bool startCalibrationAndMeasure() {
        Mvalue = 0;
        int frames = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (!LiveLoopRunning() || stop_flag != 0) return;
            if (Mvalue != 0) ++frames;
            if (frames < 20) return;
            poll.stop();
            QTest::mouseClick(Button(PANEL_BTNStop), Qt::LeftButton);
        });
        poll.start(5);
        ClickPopup(POPUP_ActivateCalibration);  // returns when the loop ends
        return frames >= 20 && PopupDimmed(POPUP_CheckStep1) == 0 && MainVal(PANEL_NUMEvalMode) == 2;
    }

    QTemporaryDir state;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<LoopGuard> safety;
};

QTEST_MAIN(CalibrationSimTest)
#include "test_calibration_sim.moc"
