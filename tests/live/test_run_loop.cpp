// The run loop driven through the real Run and Stop buttons, against a
// scripted sensor on a pseudo-terminal that records every request.
#include "link/com232.h"
#include "live/gui.h"
#include "panels/target.h"
#include "platform/observe.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "support/loop_guard.h"
#include "support/mute_clock.h"
#include "support/open_port.h"
#include "support/panel_fixture.h"
#include "support/redraw_counter.h"
#include "support/status_texts.h"
#include "support/pty_peer.h"

#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace ravor;

namespace {
// Run frame k: measured value k + 1, the rest fixed.
QByteArray RunFrame(int k, quint16 setpoint = 512, quint16 tolerance = 100) {
    return AnswerFrame(0x00AA, 8,
                       {300, 700, quint16(k + 1), quint16(k), 0, setpoint, tolerance, 2, 10, 20, 0, 800, 200, 0});
}

// Stop as a user presses it: the press alone ends the loop.
void PressStop() {
    QTest::mousePress(Button(PANEL_BTNStop), Qt::LeftButton);
    QTest::mouseRelease(Button(PANEL_BTNStop), Qt::LeftButton);
}

}  // namespace

class RunLoopTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(ShowProgramPanels());
    }

    void init() {
        InitVars();
        ccdtype = 0;
        ccdmaxpixel = 1024;
        peer = std::make_unique<PtyPeer>();
        QVERIFY(peer->isOpen());
        UsePorts({peer->path()});
        QCOMPARE(OpenPortAsProgram(com), 0);
        safety = std::make_unique<LoopGuard>();
    }

    void cleanup() {
        safety.reset();
        poller.reset();
        SetTimerSource({});
        stop_flag = 1;
        CloseCom(com);
        LineChanged();  // as the program closes a port: nothing of this test's line is awaited
        peer.reset();
    }

    // The sensor's setpoint and tolerance of one frame go back to it in the
    // next request; the setpoint box keeps what the user entered.
    void changedSetpointIsCarriedInNextRequest() {
        peer->answer = [](const QByteArray &) { return RunFrame(0, 600, 40); };
        whenRequests(3, [] { PressStop(); });
        QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);

        QVERIFY(peer->requests.size() >= 3);
        for (const QByteArray &request : peer->requests) {
            QCOMPARE(WordAt(request, 0), quint16(0x0055));
            QCOMPARE(WordAt(request, 2), quint16(8));
            QCOMPARE(WordAt(request, 4), quint16(500));  // power: the parameter set rides along
        }
        QCOMPARE(WordAt(peer->requests[0], 4 + 2 * 8), quint16(512));
        QCOMPARE(WordAt(peer->requests[0], 4 + 2 * 9), quint16(100));
        QCOMPARE(WordAt(peer->requests[1], 4 + 2 * 8), quint16(600));
        QCOMPARE(WordAt(peer->requests[1], 4 + 2 * 9), quint16(40));
        QCOMPARE(tVal, quint16(600));
        unsigned short box = 0, readout = 0;
        GetCtrlVal(pHandle, PANEL_NEDITTeach, &box);
        GetCtrlVal(pHandle, PANEL_NUMSetpoint, &readout);
        QCOMPARE(box, quint16(512));
        QCOMPARE(readout, quint16(600));
        QCOMPARE(StatusText(), kLineOk);
    }

    // Every frame is drawn exactly once, bar graph and strip chart, and the
    // next request goes out after it.
    void oneRedrawPerFrame() {
        int answered = 0;
        peer->answer = [&answered](const QByteArray &) { return RunFrame(answered++); };
        QTest::qWait(50);  // redraws of the panel's first showing are over
        RedrawCounter bar(PANEL_BARGRAPH), strip(PANEL_STRIPCHART);
        whenRequests(40, [] { PressStop(); });
        QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);
        QTest::qWait(50);

        const int drawn = Mvalue;  // frame k carries k + 1
        QCOMPARE(bar.count, drawn);
        QCOMPARE(strip.count, drawn);
        // The history holds the frames in order, none twice, none missing.
        const int span = std::min(drawn, kStripSamples);
        for (int i = 0; i < span; ++i)
            QCOMPARE(arrayNORM[kStripTraces * (kStripSamples - span + i) + 3], double(drawn - span + 1 + i));
        // The answer to the last request comes after the Stop and is not drawn.
        QCOMPARE(drawn, answered - 1);
        QCOMPARE(peer->requests.size(), answered);
    }

    // Stop while a request waits: no status text of its own, and a frame that
    // comes with or after the press is thrown away without a redraw.
    void stopWhileWaiting_data() {
        QTest::addColumn<bool>("frameWithStop");
        QTest::newRow("frame comes with the press") << true;
        QTest::newRow("frame comes after the loop") << false;
    }
    void stopWhileWaiting() {
        QFETCH(bool, frameWithStop);
        int answered = 0;
        peer->answer = [&answered](const QByteArray &) {
            return answered < 2 ? RunFrame(answered++) : QByteArray();  // the third one is late
        };
        int stopAfterPress = -1, runDimmedAfterPress = -1;
        whenRequests(3, [&] {
            if (frameWithStop) peer->send(RunFrame(98));
            QTest::mousePress(Button(PANEL_BTNStop), Qt::LeftButton);
            stopAfterPress = stop_flag;
            runDimmedAfterPress = Dimmed(PANEL_BTNRun);  // undimmed at once, before the loop ends
            QTest::mouseRelease(Button(PANEL_BTNStop), Qt::LeftButton);
            if (!frameWithStop) QTimer::singleShot(100, peer.get(), [this] { peer->send(RunFrame(98)); });
        });
        QTest::qWait(50);
        RedrawCounter bar(PANEL_BARGRAPH), strip(PANEL_STRIPCHART);
        QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);
        QTest::qWait(300);

        QCOMPARE(stopAfterPress, 1);
        QCOMPARE(runDimmedAfterPress, 0);
        QCOMPARE(int(Mvalue), 2);
        unsigned short shown = 0;
        GetCtrlVal(pHandle, PANEL_NUMMvalue, &shown);
        QCOMPARE(shown, quint16(2));
        QCOMPARE(arrayNORM[kStripSamples * kStripTraces - 2], 2.0);
        QCOMPARE(bar.count, 2);
        QCOMPARE(strip.count, 2);
        QCOMPARE(StatusText(), kLineOk);
        if (frameWithStop) {
            // Read and dropped by the loop's end, or flushed with the queue.
            QCOMPARE(rx_flag, 0);
            QCOMPARE(graphrefresh, 0);
            QCOMPARE(GetInQLen(com), 0);
        }
        QCOMPARE(peer->requests.size(), 3);
    }

    void mutedSensorTimesOut() {
        const MuteClock clock{protocol::kRunFrame};  // the peer answers nothing
        QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);  // returns when the loop gives up
        QCOMPARE(StatusText(), kLineTimeout);
        QVERIFY(tdiff > TIMEOUT);
        QCOMPARE(stop_flag, 1);
        QCOMPARE(peer->requests.size(), 1);  // no retry
        for (int id : {PANEL_BTNRun, PANEL_BTNVideo, PANEL_BTNGet, PANEL_BTNStop}) QCOMPARE(Dimmed(id), 0);
        QCOMPARE(Visible(PANEL_STRIPCHART), 1);
        QCOMPARE(Visible(PANEL_VIDEOGRAPH), 0);
    }

    // The time-out counts from the last request, strictly beyond 1.5 s.
    void timeOutCountsFromLastRequest() {
        double now = 10.0;  // binary fractions: the differences are exact
        SetTimerSource([&now] { return now; });
        QList<int> running;  // stop_flag seen at each step
        steps({
            [&] { running << stop_flag; now = 11.5; },                          // exactly 1.5 s: waits on
            [&] { running << stop_flag; now = 11.25; peer->send(RunFrame(0)); },  // answer: a new request
            [&] { running << stop_flag; now = 12.75; },                         // 1.5 s after it
            [&] { running << stop_flag; now = 12.75 + 1e-6; },
        });
        QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);
        QCOMPARE(running, (QList<int>{0, 0, 0, 0}));
        QCOMPARE(peer->requests.size(), 2);
        QCOMPARE(StatusText(), kLineTimeout);
        QCOMPARE(Dimmed(PANEL_BTNRun), 0);
    }

    void runSwitchesTargetToRam_data() {
        QTest::addColumn<int>("before");
        QTest::newRow("RAM") << RAM;
        QTest::newRow("EEPROM") << EEPROM;
        QTest::newRow("file") << DATFILE;
    }
    void runSwitchesTargetToRam() {
        QFETCH(int, before);
        target = before;
        SetCtrlVal(pHandle, PANEL_RBTRam, before == RAM ? 1 : 0);
        SetCtrlVal(pHandle, PANEL_RBTEeprom, before == EEPROM ? 1 : 0);
        SetCtrlVal(pHandle, PANEL_RBTFile, before == DATFILE ? 1 : 0);
        int targetWhileRunning = 0;
        const MuteClock clock{protocol::kRunFrame};  // the answer Stop lets in never comes
        whenRequests(1, [&] { targetWhileRunning = target; PressStop(); });
        QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);
        QCOMPARE(targetWhileRunning, RAM);
        QCOMPARE(target, RAM);
        int ram = -1, eeprom = -1, file = -1;
        GetCtrlVal(pHandle, PANEL_RBTRam, &ram);
        GetCtrlVal(pHandle, PANEL_RBTEeprom, &eeprom);
        GetCtrlVal(pHandle, PANEL_RBTFile, &file);
        QCOMPARE(ram, 1);
        QCOMPARE(eeprom, 0);
        QCOMPARE(file, 0);
    }

    // While the loop runs, Run, Video and Get are dimmed and Stop is not;
    // Run can start no second loop, neither by a click nor by its callback.
    void noSecondLoop() {
        int answered = 0;
        peer->answer = [&answered](const QByteArray &) { return RunFrame(answered++); };
        QList<int> dimmed;
        int flagAfterDirectCall = -1;
        int requestsBefore = 0, requestsAfter = 0;
        whenRequests(3, [&] {
            for (int id : {PANEL_BTNRun, PANEL_BTNVideo, PANEL_BTNGet, PANEL_BTNStop}) dimmed << Dimmed(id);
            QTimer::singleShot(200, [] { PressStop(); });
            requestsBefore = peer->requests.size();
            QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);
            CC_BTNRun(pHandle, PANEL_BTNRun, EVENT_COMMIT, nullptr, 0, 0);
            flagAfterDirectCall = stop_flag;  // 1 only if a nested loop ran until the Stop
            requestsAfter = peer->requests.size();
        });
        QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);
        QCOMPARE(dimmed, (QList<int>{1, 1, 1, 0}));
        QCOMPARE(flagAfterDirectCall, 0);
        QCOMPARE(requestsAfter, requestsBefore);
        for (int id : {PANEL_BTNRun, PANEL_BTNVideo, PANEL_BTNGet}) QCOMPARE(Dimmed(id), 0);
        QCOMPARE(Visible(PANEL_STRIPCHART), 1);
        QCOMPARE(Visible(PANEL_VIDEOGRAPH), 0);
    }

    // Stop undims Run at once; a Run that comes before the loop has noticed
    // the Stop must not start a loop inside the ending one.
    void runRightAfterStopStartsNoNestedLoop() {
        int answered = 0;
        peer->answer = [&answered](const QByteArray &) { return RunFrame(answered++); };
        int requestsBefore = -1, requestsAfter = -1;
        whenRequests(2, [&] {
            PressStop();
            QCOMPARE(Dimmed(PANEL_BTNRun), 0);
            requestsBefore = peer->requests.size();
            CC_BTNRun(pHandle, PANEL_BTNRun, EVENT_COMMIT, nullptr, 0, 0);
            requestsAfter = peer->requests.size();
        });
        QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);
        QVERIFY(requestsBefore > 0);
        QCOMPARE(requestsAfter, requestsBefore);
        QVERIFY(!LiveLoopRunning());
    }

    // Only the press of Stop acts, and only on a running loop's flag.
    void stopActsOnPressOnly() {
        stop_flag = 0;
        DimLockedControls(1);
        CC_BTNStop(pHandle, PANEL_BTNStop, EVENT_COMMIT, nullptr, 0, 0);
        QCOMPARE(stop_flag, 0);
        QCOMPARE(Dimmed(PANEL_BTNRun), 1);
        CC_BTNStop(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK, nullptr, 0, 0);
        QCOMPARE(stop_flag, 1);
        for (int id : {PANEL_BTNRun, PANEL_BTNVideo, PANEL_BTNGet}) QCOMPARE(Dimmed(id), 0);
        // Run's press alone starts nothing.
        CC_BTNRun(pHandle, PANEL_BTNRun, EVENT_LEFT_CLICK, nullptr, 0, 0);
        QCOMPARE(stop_flag, 1);
        QVERIFY(peer->requests.isEmpty());
    }

private:
    // Calls action once the peer has seen n requests (checked between passes).
    void whenRequests(int n, std::function<void()> action) {
        poller = std::make_unique<QTimer>();
        poller->setInterval(2);
        connect(poller.get(), &QTimer::timeout, [this, n, action] {
            if (peer->requests.size() < n) return;
            poller->stop();
            action();
        });
        poller->start();
    }

    // Runs one step every 50 ms while the loop runs.
    void steps(QList<std::function<void()>> list) {
        poller = std::make_unique<QTimer>();
        poller->setInterval(50);
        auto remaining = std::make_shared<QList<std::function<void()>>>(std::move(list));
        connect(poller.get(), &QTimer::timeout, [this, remaining] {
            if (remaining->isEmpty()) return poller->stop();
            remaining->takeFirst()();
        });
        poller->start();
    }

    std::unique_ptr<PtyPeer> peer;
    std::unique_ptr<QTimer> poller;
    std::unique_ptr<LoopGuard> safety;
};

QTEST_MAIN(RunLoopTest)
#include "test_run_loop.moc"
