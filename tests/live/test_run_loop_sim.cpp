// The run loop end to end against the simulated sensor, paced at the line
// rate of 19200 baud, through the real Run and Stop buttons.
#include "link/com232.h"
#include "live/gui.h"
#include "platform/observe.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "support/loop_guard.h"
#include "support/mute_clock.h"
#include "support/panel_fixture.h"
#include "support/redraw_counter.h"
#include "support/sim_port.h"
#include "support/status_texts.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace ravor;

namespace {
// Frames the notification took while a loop ran: each must be drawn once.
int gFramesWhileRunning = 0;
void CountingNotification(int port, int mask, void *data) {
    const int before = rx_flag;  // a call that only drops leftovers takes no frame
    RX_Receive_Function(port, mask, data);
    if (stop_flag == 0 && before == 0 && rx_flag == 1) ++gFramesWhileRunning;
}

}  // namespace

class RunLoopSimTest : public QObject {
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
        gFramesWhileRunning = 0;
        safety = std::make_unique<LoopGuard>();
    }

    void cleanup() {
        safety.reset();
        stop_flag = 1;
        CloseCom(com);
        LineChanged();  // as the program closes a port: nothing of this test's line is awaited
        sim.reset();
    }

    void framesFollowTheSensor() {
        QVERIFY(startSim({}));
        QTest::qWait(50);
        RedrawCounter bar(PANEL_BARGRAPH), strip(PANEL_STRIPCHART);
        int dimmedWhileRunning = -1;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            // A frame taken in this same pass, before the Stop, would be
            // dropped undrawn: stop only with every frame drawn.
            if (gFramesWhileRunning < 15 || graphrefresh) return;
            poll.stop();
            dimmedWhileRunning = Dimmed(PANEL_BTNRun) + Dimmed(PANEL_BTNVideo) + Dimmed(PANEL_BTNGet);
            QTest::mouseClick(Button(PANEL_BTNStop), Qt::LeftButton);
        });
        poll.start(5);
        QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);
        QTest::qWait(100);

        QCOMPARE(dimmedWhileRunning, 3);
        QCOMPARE(bar.count, gFramesWhileRunning);
        QCOMPARE(strip.count, gFramesWhileRunning);
        QCOMPARE(StatusText(), kLineOk);
        // The simulated object casts a shadow with two edges.
        QCOMPARE(int(edcnt), 2);
        QVERIFY(Ledge > 0 && Ledge < Redge && Redge <= 1024);
        unsigned short shown = 0;
        GetCtrlVal(pHandle, PANEL_NUMMvalue, &shown);
        QCOMPARE(shown, Mvalue);
        QCOMPARE(arrayNORM[kStripSamples * kStripTraces - 2], double(Mvalue));
        for (int id : {PANEL_BTNRun, PANEL_BTNVideo, PANEL_BTNGet}) QCOMPARE(Dimmed(id), 0);
    }

    // A sensor that sends stray bytes after or before every answer: each
    // request still gets exactly one answer, read in step, and what goes
    // back to the sensor is never made of misread words.
    void strayBytesKeepFramesInStep_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("clean sensor") << QStringList();
        QTest::newRow("5 bytes after each answer") << QStringList{"--extra-bytes", "5"};
        QTest::newRow("3 bytes before each answer") << QStringList{"--garbage", "3"};
    }
    void strayBytesKeepFramesInStep() {
        QFETCH(QStringList, args);
        QVERIFY(startSim(args + QStringList{"--verbose"}));
        QTest::qWait(50);
        RedrawCounter bar(PANEL_BARGRAPH);
        QList<QPair<int, int>> edges;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (graphrefresh) return;
            if (gFramesWhileRunning > edges.size()) edges << qMakePair(int(Ledge), int(Redge));
            if (gFramesWhileRunning < 20) return;
            poll.stop();
            QTest::mouseClick(Button(PANEL_BTNStop), Qt::LeftButton);
        });
        poll.start(1);
        QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);
        QTest::qWait(100);
        sim->stop();

        QCOMPARE(StatusText(), kLineOk);
        QCOMPARE(bar.count, gFramesWhileRunning);
        for (const auto &[left, right] : edges)
            QVERIFY2(left > 0 && left < right && right <= 1024, qPrintable(QString("%1 %2").arg(left).arg(right)));
        QCOMPARE(int(tVal), 512);
        QCOMPARE(int(tTol), 100);
        // One request per answer, each carrying the sensor's own setpoint
        // and tolerance back (one more may have gone out as Stop came).
        const QList<QList<int>> requests = LoggedRunRequests(sim->process().readAllStandardError());
        QVERIFY2(requests.size() == gFramesWhileRunning || requests.size() == gFramesWhileRunning + 1,
                 qPrintable(QString("%1 requests, %2 frames").arg(requests.size()).arg(gFramesWhileRunning)));
        for (const QList<int> &words : requests) {
            QCOMPARE(words.value(8), 512);
            QCOMPARE(words.value(9), 100);
        }
    }

    // The sensor's RAM holds another setpoint than the panel: the first
    // request carries the panel's, every later one the sensor's.
    void sensorSetpointGoesBackInNextRequest() {
        QVERIFY(startSim({"--verbose"}));
        CopyVarsToPP();
        pp[8] = 600;  // setpoint
        pp[9] = 40;   // tolerance
        order = 1;    // write the set into the sensor's RAM, no answer
        FillTxBuf(static_cast<unsigned short>(order), pp);
        QCOMPARE(ComWrt(com, reinterpret_cast<const char *>(szWriteBuf), protocol::kFrameBytes), protocol::kFrameBytes);
        // Until the sensor has taken the set, Run's flush of the output
        // queue could still throw it away.
        QByteArray log;
        QTRY_VERIFY((log += sim->process().readAllStandardError()).contains("RAM set written"));
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (gFramesWhileRunning < 3) return;
            poll.stop();
            QTest::mouseClick(Button(PANEL_BTNStop), Qt::LeftButton);
        });
        poll.start(5);
        QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);
        QTest::qWait(100);
        sim->stop();

        const QList<QList<int>> requests = LoggedRunRequests(log + sim->process().readAllStandardError());
        QVERIFY(requests.size() >= 3);
        QCOMPARE(requests[0].value(8), 512);
        QCOMPARE(requests[0].value(9), 100);
        for (int i = 1; i < requests.size(); ++i) {
            QCOMPARE(requests[i].value(8), 600);
            QCOMPARE(requests[i].value(9), 40);
        }
        unsigned short box = 0;
        GetCtrlVal(pHandle, PANEL_NEDITTeach, &box);
        QCOMPARE(box, quint16(512));  // the box keeps what the user entered
    }

    void mutedSensorEndsTheLoop() {
        const QStringList args{"--mute", "8"};
        QVERIFY(startSim(args));
        const MuteClock clock(args);
        QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);  // returns after the time-out
        QCOMPARE(StatusText(), kLineTimeout);
        QVERIFY(tdiff > TIMEOUT);
        QCOMPARE(stop_flag, 1);
        for (int id : {PANEL_BTNRun, PANEL_BTNVideo, PANEL_BTNGet}) QCOMPARE(Dimmed(id), 0);
        QCOMPARE(Visible(PANEL_STRIPCHART), 1);
    }

    // An adapter pulled out during a run: the port closes on its first
    // error and the loop ends by its time-out, like a mute sensor.
    void unpluggedSensorEndsTheLoop() {
        QVERIFY(startSim({"--unpaced", "--hangup-after", "5"}));
        QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);  // returns after the time-out
        QCOMPARE(gFramesWhileRunning, 5);
        QCOMPARE(StatusText(), kLineTimeout);
        QCOMPARE(stop_flag, 1);
        QCOMPARE(GetInQLen(com), int(kComPortNotOpen));
        for (int id : {PANEL_BTNRun, PANEL_BTNVideo, PANEL_BTNGet}) QCOMPARE(Dimmed(id), 0);
    }

    // Stop while the sensor is late: its answer comes after the loop and
    // changes nothing on the panel.
    void stopWhileTheSensorIsLate() {
        QVERIFY(startSim({"--late", "400"}));
        Mvalue = 4321;
        SetCtrlVal(pHandle, PANEL_NUMMvalue, Mvalue);
        SetCtrlVal(pHandle, PANEL_STATUS, "before");
        QTest::qWait(50);
        RedrawCounter bar(PANEL_BARGRAPH), strip(PANEL_STRIPCHART);
        QTimer::singleShot(100, [] { QTest::mouseClick(Button(PANEL_BTNStop), Qt::LeftButton); });
        QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);
        QTest::qWait(700);  // the late answer arrives meanwhile

        QCOMPARE(StatusText(), kLineOk);  // no text of the Stop's own
        QCOMPARE(bar.count, 0);
        QCOMPARE(strip.count, 0);
        QCOMPARE(int(Mvalue), 4321);
        unsigned short shown = 0;
        GetCtrlVal(pHandle, PANEL_NUMMvalue, &shown);
        QCOMPARE(shown, quint16(4321));
    }

private:
    bool startSim(QStringList args) {
        sim = std::make_unique<SimProcess>();
        return StartSimOnPort(*sim, args, state.filePath("eeprom.dat"), CountingNotification);
    }

    QTemporaryDir state;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<LoopGuard> safety;
};

QTEST_MAIN(RunLoopSimTest)
#include "test_run_loop_sim.moc"
