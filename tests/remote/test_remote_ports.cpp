// Remote ports end to end: the simulated sensor (paced at the line rate)
// behind Debian's ser2net on loopback, once with a raw TCP accepter and once
// with an RFC 2217 accepter whose line starts at 9600 baud, the program's
// port named by URL and driven through its real panels: the connect
// sequence, Get and Send with the port trace, the run and video loops,
// stray bytes, a silent sensor, the server dying mid-run and coming back;
// and addresses nobody answers at. Without ser2net the tests that need
// it fail and say so.
#include "link/com232.h"
#include "link/hardware_info.h"
#include "link/protocol.h"
#include "link/trace_names.h"
#include "live/gui.h"
#include "parameters/parameters.h"
#include "platform/observe.h"
#include "platform/port_trace.h"
#include "platform/rs232.h"
#include "platform/tcp_transport.h"
#include "platform/userint.h"
#include "shell/sensor_port.h"
#include "support/dead_addresses.h"
#include "support/line_canary.h"
#include "support/loop_guard.h"
#include "support/open_port.h"
#include "support/panel_fixture.h"
#include "support/redraw_counter.h"
#include "support/ser2net_process.h"
#include "support/sim_process.h"
#include "support/status_texts.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace ravor;

namespace {
using Accepter = Ser2netProcess::Accepter;

void AccepterRows() {
    QTest::addColumn<int>("accepter");
    QTest::newRow("raw TCP") << int(Accepter::kRaw);
    QTest::newRow("RFC 2217") << int(Accepter::kRfc2217);
}

void Press(int control) {
    QTest::mousePress(Button(control), Qt::LeftButton);
    QTest::mouseRelease(Button(control), Qt::LeftButton);
}

// Presses a live loop's button (Run, Video) and Stop after ms unless the
// loop ends by itself first. Returns the redraws of its graph.
int LoopFor(int button, int graph, int ms) {
    const LoopGuard safety;
    RedrawCounter drawn(graph);
    QTimer stop;
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, [] { Press(PANEL_BTNStop); });
    stop.start(ms);
    QTest::mouseClick(Button(button), Qt::LeftButton);  // returns when the loop ends
    return drawn.count;
}
int RunFor(int ms) { return LoopFor(PANEL_BTNRun, PANEL_BARGRAPH, ms); }

// The run-frame requests a sensor's log shows.
int RunRequests(const QByteArray &log) { return int(log.count("rx command 8 ")); }

// The last speed a sensor's log shows, 0 for none.
int LastLineSpeed(const QByteArray &log) {
    const QByteArray marker = "line speed ";
    const qsizetype at = log.lastIndexOf(marker);
    return at < 0 ? 0 : log.mid(at + marker.size()).split(' ').value(0).toInt();
}
}  // namespace

class RemotePortsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(ShowProgramPanels());
        QVERIFY(state.isValid());
    }

    void cleanup() {
        stop_flag = 1;
        CloseCom(com);
        LineChanged();  // nothing of this test's line is awaited any more
        server.stop();
        sim.reset();
        log.clear();
        QFile::remove(state.filePath("eeprom.dat"));
    }

    // The connect sequence through the server: link check, hardware
    // description, RAM set, firmware text. Over RFC 2217 the sensor's line
    // is set to 19200 baud, where the server starts it at 9600 (as it stays
    // for a client that does not ask).
    void connectSequence_data() { AccepterRows(); }
    void connectSequence() {
        QFETCH(int, accepter);
        const QString error = startChain(Accepter(accepter));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        if (Accepter(accepter) == Accepter::kRfc2217) {
            QTcpSocket plain;
            plain.connectToHost(QHostAddress::LocalHost, quint16(server.port()));
            QVERIFY(plain.waitForConnected(3000));
            const QByteArray echo = Bytes({0x00, 0x55, 0x00, 0x05}) + QByteArray(32, '\0');
            plain.write(echo);
            QTRY_VERIFY(simLog().contains("rx command 5 "));
            QCOMPARE(LastLineSpeed(log), 9600);
            plain.disconnectFromHost();
            QTest::qWait(300);  // the server lets the device go
        }
        StatusTexts shown;
        QVERIFY(shown.valid());
        TRY_UNLESS_LINE_HELD(canary, ConnectProgram);
        QCOMPARE(StatusText(), kSimFirmware);
        QVERIFY2(InOrder(shown.texts, {kEchoOk, kGetWaiting, kGetOk, kFirmwareWaiting, kSimFirmware}),
                 qPrintable(shown.texts.join(" | ")));
        QCOMPARE(int(pcbtype), 100);
        QCOMPARE(int(ccdmaxpixel), 1024);
        QTRY_VERIFY(simLog().contains("rx command 7 "));
        QCOMPARE(LastLineSpeed(log), 19200);
        const QByteArray asked = log.mid(log.indexOf("line speed 19200"));
        for (const char *request : {"rx command 5 ", "rx command 10 ", "rx command 2 ", "rx command 7 "})
            QVERIFY2(asked.contains(request), request);

        // The selector shows the port under its URL.
        auto *selector = qobject_cast<QComboBox *>(GetCtrlWidget(pHandle, PANEL_DropDCom));
        QVERIFY(selector);
        selector->showPopup();
        selector->hidePopup();
        QCOMPARE(selector->currentText(), "COM1  " + server.url());
    }

    // A set sent to RAM and read back, with 0xFF bytes in its words; the
    // port trace shows both frames as they went and came (the data, not
    // the Telnet escapes).
    void getAndSend_data() { AccepterRows(); }
    void getAndSend() {
        QFETCH(int, accepter);
        const QString error = startChain(Accepter(accepter));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        TRY_UNLESS_LINE_HELD(canary, ConnectProgram);
        QCOMPARE(StatusText(), kSimFirmware);
        const QString tracePath = state.filePath("trace.txt");
        QString traceError;
        QVERIFY2(StartPortTrace(tracePath, &traceError, DescribeTracedBlock), qPrintable(traceError));
        QTest::mouseClick(Button(PANEL_RBTRam), Qt::LeftButton);
        Type(PANEL_NEDITTeach, 0x01FF);
        Type(PANEL_NEDITTolerance, 0x00FF);
        Type(PANEL_NUMPower, 650);
        Press(PANEL_BTNSend);
        QCOMPARE(StatusText(), kLineOk);
        QTRY_VERIFY(simLog().contains("RAM set written"));
        const QByteArray sent = log.mid(log.lastIndexOf("rx command 1 words "));
        QVERIFY2(sent.startsWith("rx command 1 words 650 "), sent.constData());

        tVal = tTol = power = 1;
        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);
        QCOMPARE(StatusText(), kGetOk);
        QCOMPARE(int(tVal), 0x01FF);
        QCOMPARE(int(tTol), 0x00FF);
        QCOMPARE(int(power), 650);
        StopPortTrace();
        QFile trace(tracePath);
        QVERIFY(trace.open(QIODevice::ReadOnly));
        const QByteArray lines = trace.readAll();
        // The words power ... tVal tTol as sent and as read back: 02 8A, then 01 FF 00 FF in words 8 and 9.
        for (const char *block : {"> cmd 1 sync 0x0055 len 36: 00 55 00 01 02 8A", "> cmd 2 sync 0x0055 len 36",
                                  "< cmd 2 sync 0x00AA len 36: 00 AA 00 02 02 8A"})
            QVERIFY2(lines.contains(block), block);
        QVERIFY(lines.contains("01 FF 00 FF"));  // escaped, it would read 01 FF FF 00 FF FF
    }

    // The run loop keeps going at the line's pace, every request answered,
    // also when stray bytes follow every answer. The port is opened as the
    // program opens it, without learning the sensor: with stray bytes the
    // server hands them on in one piece with the firmware text, which is
    // then read as 77 bytes, not 72 (on a cable they come after it).
    void runLoop_data() {
        QTest::addColumn<int>("accepter");
        QTest::addColumn<QStringList>("simArgs");
        QTest::newRow("raw TCP") << int(Accepter::kRaw) << QStringList();
        QTest::newRow("RFC 2217") << int(Accepter::kRfc2217) << QStringList();
        QTest::newRow("RFC 2217, 5 stray 0xEE bytes after every answer")
            << int(Accepter::kRfc2217) << QStringList{"--extra-bytes", "5"};
    }
    void runLoop() {
        QFETCH(int, accepter);
        QFETCH(QStringList, simArgs);
        const QString error = startChain(Accepter(accepter), simArgs);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        com = 1;
        QVERIFY(OpenPortAsProgram() >= 0);
        int before = 0, frames = 0;
        constexpr int kMs = 3000;
        TRY_UNLESS_LINE_HELD(canary, [&] {
            before = RunRequests(simLog());
            frames = RunFor(kMs);
            return StatusText() == kLineOk;
        });
        QCOMPARE(StatusText(), kLineOk);
        // Frames keep coming through the server. How many a second is the
        // bench's to measure (bench/README.md): on a busy machine the sensor
        // and the server get the core late, and a count bound here would
        // measure the machine.
        QVERIFY2(frames >= 5, qPrintable(QString("%1 frames").arg(frames)));
        QTRY_VERIFY(RunRequests(simLog()) - before >= frames);
        QVERIFY(Ledge > 0 && Ledge < Redge);
    }

    // The video loop through the server: passes of run frame and blocks,
    // four 64-sample blocks (board 100) or one 256-sample block (board 400).
    void videoLoop_data() {
        QTest::addColumn<int>("accepter");
        QTest::addColumn<int>("board");
        QTest::addColumn<QString>("received");
        QTest::newRow("raw TCP, board 100") << int(Accepter::kRaw) << 100 << kReceived64;
        QTest::newRow("RFC 2217, board 400") << int(Accepter::kRfc2217) << 400 << kReceived256;
    }
    void videoLoop() {
        QFETCH(int, accepter);
        QFETCH(int, board);
        QFETCH(QString, received);
        const QString error = startChain(Accepter(accepter), {"--board", QString::number(board)});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        TRY_UNLESS_LINE_HELD(canary, ConnectProgram);
        QCOMPARE(StatusText(), kSimFirmware);
        QCOMPARE(int(pcbtype), board);
        int passes = 0;
        TRY_UNLESS_LINE_HELD(canary, [&] {
            passes = LoopFor(PANEL_BTNVideo, PANEL_VIDEOGRAPH, 2000);
            return StatusText() == received;
        });
        // The loop goes on pass after pass; how many a second is the bench's
        // to measure, which a busy machine would fail here.
        QVERIFY2(passes >= 2, qPrintable(QString("%1 passes").arg(passes)));
        QCOMPARE(StatusText(), received);
        QVERIFY(GetInQLen(com) >= 0);
    }

    // A sensor that never answers: the link check times out as on a cable,
    // the port stays open.
    void silentSensorTimesOut_data() { AccepterRows(); }
    void silentSensorTimesOut() {
        QFETCH(int, accepter);
        const QString error = startChain(Accepter(accepter), {"--mute", "all"});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        com = 1;
        InitRS232(com);
        QCOMPARE(StatusText(), kTimeout);
        QCOMPARE(ret, 0);
        QVERIFY(GetInQLen(com) >= 0);
    }

    // The server dies in the middle of a run: the run ends with its time-out
    // text and the port closes, as when an adapter is pulled out. Once the
    // server is back, choosing the port again connects anew.
    void serverDiesMidRun_data() { AccepterRows(); }
    void serverDiesMidRun() {
        QFETCH(int, accepter);
        const QString error = startChain(Accepter(accepter));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        TRY_UNLESS_LINE_HELD(canary, ConnectProgram);
        QCOMPARE(StatusText(), kSimFirmware);
        // The run goes on until the server dies, not a time-out before.
        bool killed = false;
        int frames = 0;
        TRY_UNLESS_LINE_HELD(canary, [&] {
            QTimer kill;
            kill.setSingleShot(true);
            connect(&kill, &QTimer::timeout, [&] {
                server.kill();
                killed = true;
            });
            kill.start(1000);
            frames = RunFor(10000);
            return killed;
        });
        QVERIFY2(killed, qPrintable(StatusText()));
        QVERIFY(frames > 0);  // how many in that second is the machine's
        QCOMPARE(StatusText(), kLineTimeout);
        QVERIFY(!LiveLoopRunning());
        QCOMPARE(stop_flag, 1);
        QCOMPARE(GetInQLen(com), int(kComPortNotOpen));
        for (int id : {PANEL_BTNRun, PANEL_BTNVideo, PANEL_BTNGet}) QCOMPARE(Dimmed(id), 0);

        const QString again = server.start(sim->path(), Accepter(accepter), startBaud(Accepter(accepter)), server.port());
        QVERIFY2(again.isEmpty(), qPrintable(again));
        auto *selector = qobject_cast<QComboBox *>(GetCtrlWidget(pHandle, PANEL_DropDCom));
        QVERIFY(selector);
        selector->showPopup();  // the list follows the port table
        selector->hidePopup();
        const int row = selector->findText("COM1 ", Qt::MatchStartsWith);
        QVERIFY(row >= 0);
        selector->setCurrentIndex(row);
        emit selector->activated(row);  // as a user's choice
        QCOMPARE(StatusText(), kSimFirmware);
        frames = 0;
        TRY_UNLESS_LINE_HELD(canary, [&] {
            frames = RunFor(1000);
            return StatusText() == kLineOk;
        });
        QVERIFY(frames > 0);
        QCOMPARE(StatusText(), kLineOk);
    }

    // Nobody at the address: a closed port fails at once, a blackholed one
    // once the opening's time is up, each with its text; the window's events
    // run all the while.
    void wrongAddress_data() {
        QTest::addColumn<bool>("blackholed");
        QTest::addColumn<QString>("text");
        QTest::newRow("closed port") << false << "Remote port refused the connection";
        QTest::newRow("blackholed") << true << "Remote port not reached within 3 s";
    }
    void wrongAddress() {
        QFETCH(bool, blackholed);
        QFETCH(QString, text);
        const Blackhole hole;
        UsePorts({blackholed ? hole.url() : ClosedPortUrl()});
        const EventTicks ticks;
        QElapsedTimer clock;
        clock.start();
        com = 1;
        InitRS232(com);
        const qint64 ms = clock.elapsed();
        QCOMPARE(StatusText(), text);
        QVERIFY(ret < 0);
        // "At once" against "when the 3 s are up", each with room for a
        // machine that keeps the program off the core.
        QVERIFY2(ms < (blackholed ? kRemoteOpenMs + 2000 : 1000), qPrintable(QString::number(ms)));
        if (blackholed)
            QVERIFY2(ticks.count >= kRemoteOpenMs / EventTicks::kMs / 3,
                     qPrintable(QString("%1 timer ticks").arg(ticks.count)));
    }

private:
    static QByteArray Bytes(std::initializer_list<int> values) {
        QByteArray out;
        for (int v : values) out += static_cast<char>(v);
        return out;
    }
    static long startBaud(Accepter accepter) { return accepter == Accepter::kRfc2217 ? 9600 : 19200; }

    // The sensor, and the server in front of it, named as port 1: empty,
    // or why not.
    QString startChain(Accepter accepter, const QStringList &simArgs = {}) {
        sim = std::make_unique<SimProcess>();
        const QString device =
            sim->start(QStringList{"--verbose", "--drift", "0", "--eeprom", state.filePath("eeprom.dat")} + simArgs);
        if (device.isEmpty()) return QStringLiteral("the simulated sensor did not start");
        const QString error = server.start(device, accepter, startBaud(accepter));
        if (error.isEmpty()) UsePorts({server.url()});
        return error;
    }

    // Outcomes that rest on answers in time are tried again when the
    // machine held a terminal's bytes for a third of the 1.5 s time-out.
    static bool ConnectProgram() {
        com = 1;
        InitRS232(com);
        return StatusText() == kSimFirmware;
    }

    const QByteArray &simLog() { return log += sim->process().readAllStandardError(); }

    LineCanary canary;

    QTemporaryDir state;
    std::unique_ptr<SimProcess> sim;
    Ser2netProcess server;
    QByteArray log;
};

QTEST_MAIN(RemotePortsTest)
#include "test_remote_ports.moc"
