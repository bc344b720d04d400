// The parameter set end to end against the simulated sensor, paced at the
// line rate, through the real buttons: keeping a set in the EEPROM across a
// restart of the sensor, teaching a setpoint, resetting the analog output,
// and a sensor that never answers.
#include "link/com232.h"
#include "parameters/parameters.h"
#include "live/gui.h"
#include "platform/graph_view.h"
#include "platform/observe.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "support/loop_guard.h"
#include "support/panel_fixture.h"
#include "support/sim_port.h"
#include "support/status_texts.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace ravor;

namespace {
unsigned short Shown(int panel, int control) {
    unsigned short v = 0;
    GetCtrlVal(panel, control, &v);
    return v;
}

void ChooseTarget(int radio) { QTest::mouseClick(Button(radio), Qt::LeftButton); }

// Runs the run loop for ms milliseconds.
void RunFor(int ms) {
    LoopGuard safety;
    QTimer::singleShot(ms, [] { QTest::mouseClick(Button(PANEL_BTNStop), Qt::LeftButton); });
    QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);  // returns when the loop ends
}
}  // namespace

class ParametersSimTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(ShowProgramPanels());
        QVERIFY(state.isValid());
    }

    void init() {
        InitVars();
        SetPanelValues();
        ChooseTarget(PANEL_RBTRam);
    }

    void cleanup() {
        CloseCom(com);
        LineChanged();  // as the program closes a port: nothing of this test's line is awaited
        sim.reset();
        QFile::remove(state.filePath("eeprom.dat"));
    }

    // Send to the EEPROM, restart the sensor, Get from the EEPROM: the set
    // comes back, while the sensor's RAM still had the factory set.
    void eepromKeepsTheSetAcrossARestart() {
        QVERIFY(startSim({"--verbose"}));
        Type(PANEL_NEDITTeach, 345);
        Type(PANEL_NEDITTolerance, 77);
        Type(PANEL_NUMPower, 650);
        ChooseTarget(PANEL_RBTEeprom);
        QTest::mousePress(Button(PANEL_BTNSend), Qt::LeftButton);
        QTest::mouseRelease(Button(PANEL_BTNSend), Qt::LeftButton);
        QCOMPARE(StatusText(), kLineOk);
        QByteArray log;
        QTRY_VERIFY((log += sim->process().readAllStandardError()).contains("EEPROM set written"));

        CloseCom(com);
        QVERIFY(startSim());
        Type(PANEL_NEDITTeach, 999);  // typed but never sent: the Get replaces it
        tVal = 1;
        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);  // EEPROM still chosen
        QCOMPARE(StatusText(), kGetOk);
        QCOMPARE(int(tVal), 345);
        QCOMPARE(int(tTol), 77);
        QCOMPARE(int(power), 650);
        QCOMPARE(int(Shown(pHandle, PANEL_NEDITTeach)), 345);
        QCOMPARE(int(Shown(pHandle, PANEL_NUMSetpoint)), 345);

        ChooseTarget(PANEL_RBTRam);
        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);
        QCOMPARE(int(tVal), 345);  // the restarted sensor took the EEPROM set into RAM
    }

    // The simulated object's shadow lies around pixel 512 with a right edge
    // the sensor measures; teaching takes the current measured value.
    void teachChangesTheSetpointShown() {
        QVERIFY(startSim({"--drift", "0", "--diameter", "200", "--verbose"}));
        Type(PANEL_NEDITTeach, 100);
        ChooseTarget(PANEL_RBTRam);
        QTest::mousePress(Button(PANEL_BTNSend), Qt::LeftButton);  // setpoint 100 into the sensor's RAM
        QTest::mouseRelease(Button(PANEL_BTNSend), Qt::LeftButton);
        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);
        QCOMPARE(int(tVal), 100);

        QStringList seen;
        QTimer probe;
        connect(&probe, &QTimer::timeout, [&seen] {
            if (seen.isEmpty() || seen.last() != StatusText()) seen << StatusText();
        });
        probe.start(1);
        QTest::mouseClick(Button(PANEL_ButtonTeach), Qt::LeftButton);
        probe.stop();
        QCOMPARE(StatusText(), kGetOk);
        QVERIFY2(seen.contains(kTaught), qPrintable(seen.join(" | ")));
        QVERIFY(tVal != 100);
        QVERIFY2(tVal > 500 && tVal < 700, qPrintable(QString::number(tVal)));  // the right edge, about 612
        QCOMPARE(Shown(pHandle, PANEL_NEDITTeach), tVal);
        QCOMPARE(Shown(pHandle, PANEL_NUMSetpoint), tVal);
    }

    // Teach and Reset pressed while the run loop runs: each takes the line
    // for its own request (after the run frame on its way), the loop goes on
    // afterwards, and no answer of theirs is ever drawn as a run frame.
    void teachAndResetDuringARun() {
        QVERIFY(startSim({"--drift", "0", "--diameter", "200"}));
        LoopGuard safety;
        QStringList seen;
        QList<int> drawnLeftEdges;
        int drawnAfterTeach = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (seen.isEmpty() || seen.last() != StatusText()) seen << StatusText();
        });
        poll.start(1);
        auto *bar = qobject_cast<PlotView *>(GetCtrlWidget(pHandle, PANEL_BARGRAPH));
        QVERIFY(bar);
        const auto drawn = connect(bar, &PlotView::redrawn, [&] {
            if (drawnLeftEdges.isEmpty() && Ledge == 0) return;  // no run frame drawn yet
            drawnLeftEdges << Ledge;
            if (seen.contains(kGetOk)) ++drawnAfterTeach;
        });
        QTimer::singleShot(300, [] { QTest::mouseClick(Button(PANEL_ButtonTeach), Qt::LeftButton); });
        QTimer::singleShot(600, [] { QTest::mouseClick(Button(PANEL_ButtonReset), Qt::LeftButton); });
        QTimer::singleShot(900, [] { QTest::mouseClick(Button(PANEL_BTNStop), Qt::LeftButton); });
        QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);  // returns when the loop ends
        disconnect(drawn);
        poll.stop();

        QVERIFY2(seen.contains(kGetOk), qPrintable(seen.join(" | ")));
        QVERIFY2(seen.contains(kResetOk), qPrintable(seen.join(" | ")));
        QVERIFY(!seen.contains(kLineTimeout));
        QVERIFY(drawnAfterTeach > 3);  // the loop ran on
        // The shadow's left edge lies near pixel 412; a parameter or reset
        // answer drawn as a run frame would show its power word (500) or
        // worse here.
        for (int left : drawnLeftEdges) QVERIFY2(left > 380 && left < 440, qPrintable(QString::number(left)));
        QVERIFY(tVal > 500 && tVal < 700);  // taught: the right edge
    }

    // Get pressed the moment the run loop was stopped, while a run frame is
    // still on its way: the Get gets the parameter set, not that frame.
    void getRightAfterStop() {
        QVERIFY(startSim({"--drift", "0", "--diameter", "200"}));
        LoopGuard safety;
        QTimer::singleShot(300, [] {
            QTest::mouseClick(Button(PANEL_BTNStop), Qt::LeftButton);
            QTimer::singleShot(0, [] { QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton); });
        });
        power = 0;
        QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);
        QTRY_COMPARE(StatusText(), kGetOk);
        QCOMPARE(int(power), 500);  // a run frame's first word would be the left edge
        QCOMPARE(int(tVal), 512);
    }

    // The reset carries the RAM set as the Get before it read it; a set of
    // sixteen 0 words would ask for the video line instead (512 bytes, the
    // first 36 taken for an answer frame), so word 0 then carries 1. Either
    // way the sensor starts its analog maximum anew: the frames after the
    // reset alone make it.
    void resetOfTheAnalogOutput_data() {
        QTest::addColumn<bool>("zeroSet");
        QTest::addColumn<QList<int>>("sent");
        QList<int> factory;
        for (quint16 w : protocol::kFactoryParameters) factory << w;
        QTest::newRow("factory set") << false << factory;
        QTest::newRow("all words 0") << true << QList<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    }
    void resetOfTheAnalogOutput() {
        QFETCH(bool, zeroSet);
        QFETCH(QList<int>, sent);
        QVERIFY(startSim({"--drift", "0", "--noise", "0", "--diameter", "200", "--verbose"}));
        RunFor(300);  // the factory set measures the right edge, about pixel 612
        QVERIFY2(anaMax > 500, qPrintable(QString::number(anaMax)));
        if (zeroSet) {
            std::fill(std::begin(pp), std::end(pp), 0);
            WriteFrame(protocol::kWriteRam);
        }
        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);
        QCOMPARE(StatusText(), kGetOk);
        QCOMPARE(std::count(std::begin(pp), std::end(pp), 0) == PNUM, zeroSet);
        QByteArray log = sim->process().readAllStandardError();

        QTest::mouseClick(Button(PANEL_ButtonReset), Qt::LeftButton);
        QCOMPARE(StatusText(), kResetOk);
        QTRY_VERIFY((log += sim->process().readAllStandardError()).contains("tx command 11 analog max/min reset"));
        QTest::qWait(100);  // room for bytes that would follow the frame
        log += sim->process().readAllStandardError();
        QVERIFY2(!log.contains("video line"), log.constData());
        QCOMPARE(GetInQLen(com), 0);
        QList<QList<int>> resets;
        for (const QByteArray &line : log.split('\n'))
            if (const int at = line.indexOf("rx command 11 words "); at >= 0) {
                QList<int> words;
                for (const QByteArray &w : line.mid(at + 20).trimmed().split(' ')) words << w.toInt();
                resets << words;
            }
        QCOMPARE(resets, QList<QList<int>>{sent});

        RunFor(300);
        QVERIFY((Mvalue > 0) != zeroSet);  // the all-0 set finds no edge
        QCOMPARE(int(anaMax), int(Mvalue) * protocol::kAnalogFullScale / 1024);  // the sensor's 1024 pixels
    }

    // A sensor that never answers: each command ends with its own text, and
    // the window stays usable during the wait (a click on Para II is served
    // while the request still waits).
    void silentSensor_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("status");
        QTest::newRow("Get") << int(PANEL_BTNGet) << kTimeout;
        QTest::newRow("Teach") << int(PANEL_ButtonTeach) << kTaught;
        QTest::newRow("Reset") << int(PANEL_ButtonReset) << kTimeout;
        QTest::newRow("Send") << int(PANEL_BTNSend) << kLineOk;
    }
    void silentSensor() {
        QFETCH(int, button);
        QFETCH(QString, status);
        QVERIFY(startSim({"--mute", "all"}));
        const quint16 before = tVal;
        Type(PANEL_NEDITTeach, 432);
        bool servedWhileWaiting = false;
        QTimer::singleShot(300, [&servedWhileWaiting] {
            QTest::mouseClick(GetCtrlWidget(pHandle, PANEL_TOGGBTN_ParaII), Qt::LeftButton);
            servedWhileWaiting = ExchangeWaiting() && GetPanelWidget(pPopup)->isVisible();
        });
        QTest::mouseClick(Button(button), Qt::LeftButton);
        if (button == PANEL_BTNSend) QTest::qWait(400);
        QCOMPARE(StatusText(), status);
        QCOMPARE(servedWhileWaiting, button != PANEL_BTNSend);
        if (button == PANEL_BTNGet) {
            QCOMPARE(tVal, before);
            QCOMPARE(Shown(pHandle, PANEL_NEDITTeach), before);  // the box returns to the variable
        }
        QTest::mouseClick(GetCtrlWidget(pHandle, PANEL_TOGGBTN_ParaII), Qt::LeftButton);
        QVERIFY(!GetPanelWidget(pPopup)->isVisible());
    }

private:
    bool startSim(QStringList args = {}) {
        sim = std::make_unique<SimProcess>();
        return StartSimOnPort(*sim, args, state.filePath("eeprom.dat"));
    }

    QTemporaryDir state;
    std::unique_ptr<SimProcess> sim;
};

QTEST_MAIN(ParametersSimTest)
#include "test_parameters_sim.moc"
