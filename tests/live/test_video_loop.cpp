// The video loop end to end against the simulated sensor, paced at the line
// rate of 19200 baud, through the real Video, Run, Stop and Get buttons, the
// port selector, the main panel's close and the edge-limit boxes.
#include "link/com232.h"
#include "link/frame_codec.h"
#include "live/gui.h"
#include "panels/target.h"
#include "platform/graph_view.h"
#include "platform/observe.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "shell/sensor_description.h"
#include "support/line_canary.h"
#include "support/loop_guard.h"
#include "support/mute_clock.h"
#include "support/panel_fixture.h"
#include "support/sim_port.h"
#include "support/status_texts.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace ravor;

namespace {

// A block request as the simulator logs it: command, then all sixteen words.
QString Block(int command, int start = 0, int flag = 0) {
    QStringList words{QString::number(start), QString::number(flag)};
    while (words.size() < protocol::kDataWords) words << "0";
    return QString::number(command) + ": " + words.join(' ');
}
// One pass: the run frame, then the line in four blocks or whole.
const QStringList kPassIn64s = {"8", Block(9, 0, 0), Block(9, 64, 0), Block(9, 128, 0), Block(9, 192, 1)};
const QStringList kPassIn256 = {"8", Block(11)};

// The requests the simulator logged, in order: block requests with all
// their words, any other request by its command alone.
QStringList Requests(const QByteArray &log) {
    QStringList requests;
    for (const QByteArray &line : log.split('\n')) {
        const QByteArray marker = "rx command ";
        const int at = line.indexOf(marker);
        if (at < 0) continue;
        const QList<QByteArray> parts = line.mid(at + marker.size()).trimmed().split(' ');
        const QString command = QString::fromLatin1(parts.value(0));
        if (command == "9" || command == "11") {
            QStringList words;
            for (int i = 2; i < parts.size(); ++i) words << QString::fromLatin1(parts[i]);
            requests << command + ": " + words.join(' ');
        } else {
            requests << command;
        }
    }
    return requests;
}

// Left edge, right edge and measured value of each run frame sent.
QList<QList<int>> RunFramesSent(const QByteArray &log) {
    QList<QList<int>> frames;
    const QRegularExpression sent("tx run frame L=(\\d+) R=(\\d+) M=(\\d+)");
    for (const QByteArray &line : log.split('\n')) {
        const QRegularExpressionMatch m = sent.match(QString::fromLatin1(line));
        if (m.hasMatch()) frames << QList<int>{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
    }
    return frames;
}

QStringList Repeated(const QStringList &pass, int times) {
    QStringList all;
    for (int i = 0; i < times; ++i) all += pass;
    return all;
}

// The video curve (not the threshold line) of the video graph.
PlotInfo VideoCurve() {
    for (const PlotInfo &plot : GetGraphPlots(pHandle, PANEL_VIDEOGRAPH))
        if (plot.kind == PlotInfo::XY && plot.color == 0xFF0000) return plot;
    return {};
}

void PressStop() {
    QTest::mousePress(Button(PANEL_BTNStop), Qt::LeftButton);
    QTest::mouseRelease(Button(PANEL_BTNStop), Qt::LeftButton);
}

// Runs a button's callback as a click on it would, also when it is dimmed.
void Commit(int button) {
    if (button == PANEL_BTNRun) CC_BTNRun(pHandle, button, EVENT_COMMIT, nullptr, 0, 0);
    else CC_BTNVideo(pHandle, button, EVENT_COMMIT, nullptr, 0, 0);
}

// The program waits for the answer to a request of this command.
bool Awaiting(int command) { return ExchangeWaiting() && frame::CommandOf(szWriteBuf) == command; }

// Runs action once, the first time ready() holds, looked at every
// millisecond and after every redraw of the video graph (which comes with
// the events at the end of a pass).
class When {
public:
    When(std::function<bool()> ready, std::function<void()> action)
        : ready_(std::move(ready)), action_(std::move(action)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { check(); });
        timer_.start(1);
        if (auto *plot = qobject_cast<PlotView *>(GetCtrlWidget(pHandle, PANEL_VIDEOGRAPH)))
            hook_ = QObject::connect(plot, &PlotView::redrawn, [this] { check(); });
    }
    ~When() { QObject::disconnect(hook_); }
    When(const When &) = delete;
    When &operator=(const When &) = delete;

    bool fired() const { return fired_; }

private:
    void check() {
        if (fired_ || !ready_()) return;
        fired_ = true;
        timer_.stop();
        action_();
    }

    std::function<bool()> ready_;
    std::function<void()> action_;
    QTimer timer_;
    QMetaObject::Connection hook_;
    bool fired_ = false;
};

// How a user sets the Video button off.
enum How { kMouse, kSpaceKey };

bool PushVideoButton(How how) {
    auto *button = qobject_cast<QAbstractButton *>(Button(PANEL_BTNVideo));
    if (!button) return false;
    if (how == kMouse) {
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
    if (!button->window()->isActiveWindow()) {
        button->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(button->window())) return false;
    }
    button->setFocus(Qt::TabFocusReason);
    if (QApplication::focusWidget() != button) return false;
    QTest::keyClick(button, Qt::Key_Space);  // the loop runs inside this
    return true;
}
}  // namespace

class VideoLoopTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(ShowProgramPanels());
        QVERIFY(state.isValid());
    }

    void init() {
        InitVars();
        ccdtype = 0;
        simLog.clear();
        safety = std::make_unique<LoopGuard>();
    }

    void cleanup() {
        safety.reset();
        stop_flag = 1;
        CloseCom(com);
        LineChanged();  // as the program closes a port: nothing of this test's line is awaited
        sim.reset();
        SetCtrlVal(pHandle, PANEL_DropDCom, 1);
    }

    // The button, by mouse or keyboard, switches to the video view for as
    // long as the loop runs; afterwards the view stays and the controls
    // come back, and a Get is answered through the receive notification.
    void videoButtonRunsTheLoop_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("mouse click") << int(kMouse);
        QTest::newRow("Space key") << int(kSpaceKey);
    }
    void videoButtonRunsTheLoop() {
        QFETCH(int, how);
        QVERIFY(startSim({}));
        target = EEPROM;
        SetCtrlVal(pHandle, PANEL_RBTRam, 0);
        SetCtrlVal(pHandle, PANEL_RBTEeprom, 1);
        SetCtrlVal(pHandle, PANEL_RBTFile, 0);
        SetCtrlAttribute(pHandle, PANEL_STRIPCHART, ATTR_VISIBLE, 1);
        SetCtrlAttribute(pHandle, PANEL_VIDEOGRAPH, ATTR_VISIBLE, 0);

        QList<int> seen;  // strip chart, video graph, Run, Video, Get, Stop, RAM, EEPROM, file, target
        When stop([this] { return LiveLoopRunning() && runRequests() >= 2; },
                  [&seen] {
                      for (int id : {PANEL_STRIPCHART, PANEL_VIDEOGRAPH}) seen << Visible(id);
                      for (int id : {PANEL_BTNRun, PANEL_BTNVideo, PANEL_BTNGet, PANEL_BTNStop}) seen << Dimmed(id);
                      for (int id : {PANEL_RBTRam, PANEL_RBTEeprom, PANEL_RBTFile}) {
                          int on = -1;
                          GetCtrlVal(pHandle, id, &on);
                          seen << on;
                      }
                      seen << target;
                      PressStop();
                  });
        QVERIFY(PushVideoButton(How(how)));
        QVERIFY(stop.fired());

        QCOMPARE(seen, (QList<int>{0, 1, 1, 1, 1, 0, 1, 0, 0, RAM}));
        QVERIFY(!LiveLoopRunning());
        QCOMPARE(Visible(PANEL_STRIPCHART), 0);
        QCOMPARE(Visible(PANEL_VIDEOGRAPH), 1);
        for (int id : {PANEL_BTNRun, PANEL_BTNVideo, PANEL_BTNGet}) QCOMPARE(Dimmed(id), 0);
        QCOMPARE(target, RAM);

        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);
        QCOMPARE(StatusText(), kGetOk);
        QCOMPARE(videoRequests(), Repeated(kPassIn64s, 2) + QStringList{"2"});
    }

    // Each pass: one run-frame request carrying pp as it stands, then the
    // line in blocks as the board sends it; the curve is the sensor's line
    // against the pixel positions, on an axis running to the pixel count
    // (to the pixel range's end on the CCD type 103).
    void eachPassReadsTheLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("pass");
        QTest::addColumn<int>("pixelBegin");
        QTest::addColumn<int>("step");   // pixels between samples
        QTest::addColumn<int>("shift");  // samples at position 0 in front
        QTest::addColumn<int>("axisEnd");
        QTest::newRow("board 100") << QStringList() << kPassIn64s << 1 << 4 << 0 << 1024;
        QTest::newRow("board 0") << QStringList{"--board", "0"} << kPassIn64s << 1 << 4 << 0 << 1024;
        QTest::newRow("board 400") << QStringList{"--board", "400"} << kPassIn256 << 1 << 4 << 0 << 1024;
        QTest::newRow("CCD 103, 1280 pixels")
            << QStringList{"--ccd-type", "103", "--pixels", "1280"} << kPassIn64s << 100 << 5 << 20 << 900;
    }
    void eachPassReadsTheLine() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, pass);
        QFETCH(int, pixelBegin);
        QFETCH(int, step);
        QFETCH(int, shift);
        QFETCH(int, axisEnd);
        // Three passes without a time-out of the run frame, which ends the
        // loop: tried again on a new sensor when the machine held the line.
        bool stopped = false;
        TRY_UNLESS_LINE_HELD(canary, [&] {
            CloseCom(com);
            LineChanged();
            simLog.clear();
            pixB = static_cast<unsigned short>(pixelBegin);
            if (!startSim(args)) return false;
            pixE = 900;
            SetAxisScalingMode(pHandle, PANEL_VIDEOGRAPH, VAL_XAXIS, VAL_MANUAL, 1.0, 7.0);
            for (int i = 0; i < PNUM; ++i) pp[i] = static_cast<unsigned short>(4000 + i);
            tVal = 333;  // the parameter variables differ from pp

            When stop([this] { return LiveLoopRunning() && !ExchangeWaiting() && runRequests() >= 3; },
                      [] { PressStop(); });
            QTest::mouseClick(Button(PANEL_BTNVideo), Qt::LeftButton);
            stopped = stop.fired();
            return stopped;
        });
        QVERIFY(stopped);

        const QStringList requests = videoRequests();
        QCOMPARE(requests, Repeated(pass, 3));
        const QList<QList<int>> runWords = LoggedRunRequests(simLog);
        QList<int> firstWords;
        for (int i = 0; i < PNUM; ++i) firstWords << 4000 + i;
        QCOMPARE(runWords.value(0), firstWords);
        // Later requests carry the run frame received before them.
        const QList<QList<int>> sent = RunFramesSent(simLog);
        QCOMPARE(sent.size(), 3);
        for (int k = 1; k < 3; ++k) QCOMPARE(runWords[k].mid(0, 3), sent[k - 1]);

        int mode = -1;
        double min = 0, max = 0;
        GetAxisScalingMode(pHandle, PANEL_VIDEOGRAPH, VAL_XAXIS, &mode, &min, &max);
        QCOMPARE(mode, int(VAL_MANUAL));
        QCOMPARE(min, 1.0);
        QCOMPARE(max, double(axisEnd));

        const PlotInfo curve = VideoCurve();
        QCOMPARE(int(curve.ys.size()), kVideoSamples);
        QCOMPARE(int(curve.xs.size()), kVideoSamples);
        for (int i = 0; i < kVideoSamples; ++i) {
            QVERIFY(curve.ys[i] >= 0 && curve.ys[i] <= 1023);
            QCOMPARE(curve.xs[i], i < shift ? 0.0 : double(step * (i - shift)));
        }
        // The simulated line: lit at its ends, the object's shadow in the
        // middle wherever the drift has moved it.
        QVERIFY2(curve.ys.front() > 500 && curve.ys.back() > 500,
                 qPrintable(QString("%1 %2").arg(curve.ys.front()).arg(curve.ys.back())));
        QVERIFY2(curve.ys[kVideoSamples / 2] < 150, qPrintable(QString::number(curve.ys[kVideoSamples / 2])));
    }

    // Stop while a pass is under way: the pass reads the rest of its line
    // and draws it, and no further run frame is asked for.
    void stopFinishesThePass_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("pass");
        QTest::addColumn<QString>("awaited");  // the request the Stop comes during, empty: between passes
        QTest::addColumn<QString>("status");   // shown meanwhile, empty: any
        QTest::newRow("first 64-sample block") << QStringList() << kPassIn64s << Block(9, 0, 0) << kWaiting64;
        QTest::newRow("third 64-sample block") << QStringList() << kPassIn64s << Block(9, 128, 0) << kWaiting64;
        QTest::newRow("256-sample block") << QStringList{"--board", "400"} << kPassIn256 << Block(11) << kWaiting256;
        QTest::newRow("run frame") << QStringList() << kPassIn64s << QString("8") << QString();
        QTest::newRow("between passes") << QStringList() << kPassIn64s << QString() << QString();
    }
    void stopFinishesThePass() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, pass);
        QFETCH(QString, awaited);
        QFETCH(QString, status);
        QVERIFY(startSim(args));
        int passes = 0;
        std::vector<double> shownAtStop;
        When stop(
            [&] {
                if (runRequests() < 2 || !LiveLoopRunning()) return false;
                const QStringList sent = videoRequests();
                if (awaited.isEmpty()) return !ExchangeWaiting() && sent.last() == pass.last();
                return Awaiting(awaited.section(':', 0, 0).toInt()) && sent.last() == awaited &&
                       (status.isEmpty() || StatusText() == status);
            },
            [&] {
                passes = runRequests();
                shownAtStop = VideoCurve().ys;
                PressStop();
            });
        QTest::mouseClick(Button(PANEL_BTNVideo), Qt::LeftButton);
        QVERIFY(stop.fired());
        QTest::qWait(100);  // a request written as the loop ended would reach the log

        QCOMPARE(videoRequests(), Repeated(pass, passes));
        QVERIFY(!LiveLoopRunning());
        const PlotInfo curve = VideoCurve();
        QVERIFY(std::equal(curve.ys.begin(), curve.ys.end(), std::begin(adcbuf), std::end(adcbuf)));
        if (awaited.isEmpty()) QVERIFY(curve.ys == shownAtStop);  // drawn before the Stop
        else QVERIFY(curve.ys != shownAtStop);                    // the line read after it
    }

    // One live loop at a time: a Run or Video while a loop runs, or right
    // after Stop while it still ends, starts nothing. Dimmed buttons cannot
    // be clicked, so their callbacks are called as a click would.
    void oneLiveLoopAtATime_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<bool>("afterStop");
        QTest::addColumn<bool>("duringBlock");  // else between passes (video) or anywhere (run)
        const int run = PANEL_BTNRun, video = PANEL_BTNVideo;
        QTest::newRow("Run while Video runs") << video << run << false << false;
        QTest::newRow("Video while Video runs") << video << video << false << false;
        QTest::newRow("Run after Stop, Video ending between passes") << video << run << true << false;
        QTest::newRow("Video after Stop, Video ending between passes") << video << video << true << false;
        QTest::newRow("Run after Stop, Video still reading a block") << video << run << true << true;
        QTest::newRow("Video while Run runs") << run << video << false << false;
        QTest::newRow("Video after Stop, Run ending") << run << video << true << false;
    }
    void oneLiveLoopAtATime() {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(bool, afterStop);
        QFETCH(bool, duringBlock);
        QVERIFY(startSim({}));
        // Visible as the other loop leaves it: the views show which loop ran last.
        SetCtrlAttribute(pHandle, PANEL_STRIPCHART, ATTR_VISIBLE, first == PANEL_BTNVideo);
        SetCtrlAttribute(pHandle, PANEL_VIDEOGRAPH, ATTR_VISIBLE, first == PANEL_BTNRun);
        int dimmed = -1, flagAfter = -1, passes = -1;
        When attempt(
            [&] {
                if (!LiveLoopRunning() || runRequests() < 2) return false;
                if (first == PANEL_BTNRun) return true;
                return duringBlock ? Awaiting(protocol::kVideo64) : !ExchangeWaiting();
            },
            [&] {
                // Ends the first loop, and one that wrongly started inside it.
                QTimer::singleShot(300, [] { PressStop(); });
                passes = runRequests();
                if (afterStop) PressStop();
                dimmed = Dimmed(second);
                if (dimmed == 0) QTest::mouseClick(Button(second), Qt::LeftButton);
                else Commit(second);
                flagAfter = stop_flag;  // a loop started in here returns only once stopped
            });
        QTest::mouseClick(Button(first), Qt::LeftButton);
        QVERIFY(attempt.fired());
        QTest::qWait(400);

        QCOMPARE(dimmed, afterStop ? 0 : 1);
        QCOMPARE(flagAfter, afterStop ? 1 : 0);
        QVERIFY(!LiveLoopRunning());
        QCOMPARE(Visible(PANEL_VIDEOGRAPH), first == PANEL_BTNVideo ? 1 : 0);
        QCOMPARE(Visible(PANEL_STRIPCHART), first == PANEL_BTNRun ? 1 : 0);
        const QStringList requests = videoRequests();
        if (first == PANEL_BTNRun) {
            QVERIFY(requests.size() >= 2);
            QCOMPARE(requests, QStringList(requests.size(), "8"));
        } else {
            QCOMPARE(requests, Repeated(kPassIn64s, requests.size() / kPassIn64s.size()));
            if (afterStop) QCOMPARE(int(requests.size() / kPassIn64s.size()), passes);  // none after the Stop
        }
    }

    // Nor does one start while a request of its own waits for its answer:
    // the answer would be taken for the run frame.
    void noLoopWhileARequestWaits() {
        QVERIFY(startSim({"--late", "300"}));
        SetCtrlAttribute(pHandle, PANEL_VIDEOGRAPH, ATTR_VISIBLE, 0);
        int dimmed = -1;
        When attempt([] { return Awaiting(protocol::kReadRam); },
                     [&dimmed] {
                         QTimer::singleShot(300, [] { PressStop(); });  // ends a loop that wrongly started
                         dimmed = Dimmed(PANEL_BTNVideo);
                         QTest::mouseClick(Button(PANEL_BTNVideo), Qt::LeftButton);
                     });
        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);
        QVERIFY(attempt.fired());
        QTest::qWait(400);

        QCOMPARE(dimmed, 0);
        QCOMPARE(StatusText(), kGetOk);
        QCOMPARE(Visible(PANEL_VIDEOGRAPH), 0);
        QCOMPARE(videoRequests(), QStringList{"2"});
    }

    // No answer to the run frame: the pass still reads and draws the line,
    // and then the loop ends.
    void runFrameTimeOutEndsTheLoop() {
        const QStringList args{"--mute", "8"};
        QVERIFY(startSim(args));
        const MuteClock clock(args);
        SetCtrlVal(pHandle, PANEL_STATUS, "before");
        StatusTexts shown;
        QVERIFY(shown.valid());
        QTest::mouseClick(Button(PANEL_BTNVideo), Qt::LeftButton);  // returns after the one pass

        QCOMPARE(videoRequests(), kPassIn64s);
        QVERIFY2(!shown.texts.isEmpty() && shown.texts.first() == kLineTimeout, qPrintable(shown.texts.join(" | ")));
        QCOMPARE(shown.texts.count(kReceived64), 4);
        QCOMPARE(StatusText(), kReceived64);
        QCOMPARE(stop_flag, 1);
        QVERIFY(!LiveLoopRunning());
        for (int id : {PANEL_BTNRun, PANEL_BTNVideo, PANEL_BTNGet}) QCOMPARE(Dimmed(id), 0);
        QCOMPARE(Visible(PANEL_VIDEOGRAPH), 1);
        const PlotInfo curve = VideoCurve();
        QCOMPARE(int(curve.ys.size()), kVideoSamples);
        QVERIFY(curve.ys.front() > 500 && curve.ys[kVideoSamples / 2] < 150);
    }

    // The run frame's wait looks at the answer before each pass's events and
    // times out once more than 1.5 s have passed: an answer that came in only
    // during that last pass is a time-out, and the loop ends after the pass
    // (the run loop, by contrast, takes such an answer).
    void runFrameInTheLastPassPastTheLimitIsATimeOut() {
        QVERIFY(startSim({}));
        // The clock stands still until the answer is in, then is far past
        // the limit: the pass that brings the answer is the last one.
        SetTimerSource([] { return rx_flag ? 100.0 : 1.0; });
        const auto realClock = qScopeGuard([] { SetTimerSource({}); });
        StatusTexts shown;
        QVERIFY(shown.valid());
        QTest::mouseClick(Button(PANEL_BTNVideo), Qt::LeftButton);  // returns after the one pass

        QVERIFY2(!shown.texts.isEmpty() && shown.texts.first() == kLineTimeout, qPrintable(shown.texts.join(" | ")));
        QCOMPARE(videoRequests(), kPassIn64s);
        QCOMPARE(stop_flag, 1);
        QVERIFY(!LiveLoopRunning());
    }

    // No answer to the video blocks: each says so, the line reads 0, and
    // the loop goes on with the next pass.
    void blockTimeOutsKeepTheLoopGoing_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("pass");
        QTest::addColumn<QString>("timeout");
        QTest::newRow("64-sample blocks") << QStringList{"--mute", "9"} << kPassIn64s
                                          << kTimeout64;
        QTest::newRow("256-sample block") << QStringList{"--mute", "11", "--board", "400"} << kPassIn256
                                          << kTimeout256;
    }
    void blockTimeOutsKeepTheLoopGoing() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, pass);
        QFETCH(QString, timeout);
        QVERIFY(startSim(args));
        const MuteClock clock(args);
        std::fill(std::begin(adcbuf), std::end(adcbuf), 500);
        StatusTexts shown;
        QVERIFY(shown.valid());
        When stop([this] { return runRequests() >= 2 && !Awaiting(protocol::kRunFrame); }, [] { PressStop(); });
        QTest::mouseClick(Button(PANEL_BTNVideo), Qt::LeftButton);
        QVERIFY(stop.fired());

        QCOMPARE(videoRequests(), Repeated(pass, 2));
        QCOMPARE(shown.texts.count(timeout), 2 * (pass.size() - 1));
        QVERIFY2(!shown.texts.contains(kLineTimeout), qPrintable(shown.texts.join(" | ")));
        QCOMPARE(StatusText(), timeout);
        const PlotInfo curve = VideoCurve();
        QCOMPARE(int(curve.ys.size()), kVideoSamples);
        QVERIFY(std::all_of(curve.ys.begin(), curve.ys.end(), [](double v) { return v == 0.0; }));
        QVERIFY(!LiveLoopRunning());
        for (int id : {PANEL_BTNRun, PANEL_BTNVideo, PANEL_BTNGet}) QCOMPARE(Dimmed(id), 0);
    }

    // A port change or the main panel's close during the loop ends it at
    // once: the click returns, and nothing of the old port's loop shows up
    // after the change's own outcome or reaches the new sensor.
    void portChangeOrCloseEndsTheLoop_data() {
        QTest::addColumn<bool>("close");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("awaited");
        QTest::newRow("port change during a 64-sample block") << false << QStringList() << Block(9, 64, 0);
        QTest::newRow("port change during the 256-sample block")
            << false << QStringList{"--board", "400"} << Block(11);
        QTest::newRow("port change during the run frame") << false << QStringList{"--board", "400"} << QString("8");
        // The block before timed out: the next one's request waits for its
        // answer to settle first, pumping events, and is meant for the old
        // port's sensor.
        QTest::newRow("port change while a timed-out block settles")
            << false << QStringList{"--mute", "9"} << Block(9, 0, 0) + "+settling";
        // The same before the next pass's run frame, a request of its own.
        QTest::newRow("port change while the last timed-out block settles")
            << false << QStringList{"--mute", "9"} << Block(9, 192, 1) + "+settling";
        QTest::newRow("close during a 64-sample block") << true << QStringList() << Block(9, 64, 0);
        QTest::newRow("close during the run frame") << true << QStringList() << QString("8");
    }
    void portChangeOrCloseEndsTheLoop() {
        QFETCH(bool, close);
        QFETCH(QStringList, args);
        QFETCH(QString, awaited);
        QVERIFY(startSim(args));
        SimProcess other;
        // A sensor of the same kind on port 2: after the change the board type is the same.
        QVERIFY(!other.start(args + QStringList{"--verbose", "--eeprom", state.filePath("other.dat")}).isEmpty());
        UsePorts({sim->path(), other.path()});
        StatusTexts shown;
        QVERIFY(shown.valid());
        int textsBefore = -1;
        When change(
            [&] {
                const bool settling = awaited.endsWith("+settling");
                const QString request = settling ? awaited.chopped(int(qstrlen("+settling"))) : awaited;
                // A block of the first pass settles already; the others are
                // met in the second pass, the loop well under way.
                return runRequests() >= (settling ? 1 : 2) && Awaiting(request.section(':', 0, 0).toInt()) &&
                       videoRequests().last() == request && (!settling || StrayAnswerPending());
            },
            [&] {
                textsBefore = shown.texts.size();
                if (close) {
                    GetPanelWidget(pHandle)->close();
                    return;
                }
                auto *selector = qobject_cast<QComboBox *>(GetCtrlWidget(pHandle, PANEL_DropDCom));
                if (!selector || SetCtrlVal(pHandle, PANEL_DropDCom, 2) != 0) return;
                emit selector->activated(selector->currentIndex());  // as a user's choice
            });
        QTest::mouseClick(Button(PANEL_BTNVideo), Qt::LeftButton);
        QVERIFY(change.fired());
        QTest::qWait(100);

        QVERIFY(!LiveLoopRunning());
        QCOMPARE(stop_flag, 1);
        for (int id : {PANEL_BTNRun, PANEL_BTNVideo, PANEL_BTNGet}) QCOMPARE(Dimmed(id), 0);
        const QStringList after = shown.texts.mid(textsBefore);
        QVERIFY2(std::none_of(after.begin(), after.end(), [](const QString &t) { return t.contains("Timeout"); }),
                 qPrintable(after.join(" | ")));
        if (close) {
            QCOMPARE(GetInQLen(com), int(kComPortNotOpen));
            QVERIFY(GetPanelWidget(pHandle)->isVisible());  // the window stays; the program quits
            QTimer::singleShot(2000, [] { QuitUserInterface(-1); });
            QCOMPARE(RunUserInterface(), 0);
            return;
        }
        QCOMPARE(com, 2);
        QCOMPARE(StatusText(), kSimFirmware);  // the new port's connect sequence said the last word
        QCOMPARE(after.value(after.size() - 1), kSimFirmware);
        // The receive notification works on the new port.
        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);
        QCOMPARE(StatusText(), kGetOk);
        other.stop();
        QCOMPARE(Requests(other.process().readAllStandardError()), (QStringList{"5", "10", "2", "7", "2"}));
    }

    // The edge limits, typed in and committed with Enter: the left stays
    // within pixB .. pixE - 1 and the right within pixB + 1 .. pixE, and
    // only a value that was limited is taken into eBeg or eEnd at once.
    void edgeLimits_data() {
        QTest::addColumn<bool>("left");
        QTest::addColumn<int>("begin");  // pixB
        QTest::addColumn<int>("end");    // pixE
        QTest::addColumn<int>("typed");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("variable");  // eBeg or eEnd afterwards; 77 before
        QTest::newRow("left below the range") << true << 1 << 1024 << 0 << 1 << 1;
        QTest::newRow("left above the range") << true << 1 << 1024 << 2000 << 1023 << 1023;
        QTest::newRow("left in range") << true << 1 << 1024 << 500 << 500 << 77;
        QTest::newRow("left at the range's begin") << true << 1 << 1024 << 1 << 1 << 77;
        QTest::newRow("left at the range's end") << true << 1 << 1024 << 1024 << 1024 << 77;
        QTest::newRow("left, range ending at 0") << true << 1 << 0 << 5 << 0 << 0;
        QTest::newRow("left, range reversed") << true << 1000 << 500 << 5 << 499 << 499;
        QTest::newRow("right below the range") << false << 1 << 1024 << 0 << 2 << 2;
        QTest::newRow("right above the range") << false << 1 << 1024 << 2000 << 1024 << 1024;
        QTest::newRow("right in range") << false << 1 << 1024 << 700 << 700 << 77;
        QTest::newRow("right at the range's begin") << false << 1 << 1024 << 1 << 1 << 77;
        QTest::newRow("right, range beginning at 65535") << false << 65535 << 1024 << 5 << 65535 << 65535;
        QTest::newRow("right, range reversed") << false << 1000 << 500 << 2000 << 1001 << 1001;
    }
    void edgeLimits() {
        QFETCH(bool, left);
        QFETCH(int, begin);
        QFETCH(int, end);
        QFETCH(int, typed);
        QFETCH(int, shown);
        QFETCH(int, variable);
        const int control = left ? PANEL_NEDITEdgeLeft : PANEL_NEDITEdgeRight;
        const int cursor = left ? 2 : 3;
        unsigned short &limit = left ? eBeg : eEnd;
        auto *box = qobject_cast<QAbstractSpinBox *>(GetCtrlWidget(pHandle, control));
        QVERIFY(box);
        // Leaving the other box commits it too: done before this row's limits.
        box->setFocus();
        QCoreApplication::processEvents();
        pixB = static_cast<unsigned short>(begin);
        pixE = static_cast<unsigned short>(end);
        eBeg = eEnd = 77;
        SetGraphCursor(pHandle, PANEL_BARGRAPH, cursor, 333.0, 0.5);

        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::number(typed));
        unsigned short value = 0;
        GetCtrlVal(pHandle, control, &value);
        QCOMPARE(int(value), typed);  // nothing limited before Enter
        QCOMPARE(int(limit), 77);
        QTest::keyClick(box, Qt::Key_Return);

        GetCtrlVal(pHandle, control, &value);
        QCOMPARE(int(value), shown);
        QCOMPARE(int(limit), variable);
        QCOMPARE(int(left ? eEnd : eBeg), 77);  // the other limit stays
        double x = 0, y = 0;
        QCOMPARE(GetGraphCursor(pHandle, PANEL_BARGRAPH, cursor, &x, &y), 0);
        QCOMPARE(x, double(shown));
        QCOMPARE(y, 1.0);
    }

private:
    // Starts the simulated sensor (logging every request) as port 1 and
    // learns its description as the connect sequence does.
    LineCanary canary;

    bool startSim(QStringList args) {
        sim = std::make_unique<SimProcess>();
        if (!StartSimOnPort(*sim, args << "--verbose", state.filePath("eeprom.dat"))) return false;
        return TakeHardwareOutcome(GetHARDWAREInfo()) == 1;
    }

    // What the simulator has logged so far.
    const QByteArray &log() {
        simLog += sim->process().readAllStandardError();
        return simLog;
    }
    int runRequests() { return int(log().count("rx command 8 ")); }
    // The requests after the hardware request that learnt the sensor.
    QStringList videoRequests() {
        QStringList requests = Requests(log());
        if (!requests.isEmpty() && requests.first() == "10") requests.removeFirst();
        return requests;
    }

    QTemporaryDir state;
    std::unique_ptr<SimProcess> sim;
    QByteArray simLog;
    std::unique_ptr<LoopGuard> safety;
};

QTEST_MAIN(VideoLoopTest)
#include "test_video_loop.moc"
