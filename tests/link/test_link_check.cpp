// Opening the port, the echo link check, the receive notification and the
// change of port, over a real pseudo-terminal with a scripted peer.
#include "link/com232.h"
#include "live/gui.h"
#include "platform/observe.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "shell/sensor_port.h"
#include "support/mute_clock.h"
#include "support/open_port.h"
#include "support/panel_fixture.h"
#include "support/pty_peer.h"
#include "support/sim_process.h"
#include "support/status_texts.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTcpServer>
#include <QtTest>

#include <memory>

using namespace ravor;

namespace {
QByteArray Echo(quint16 sync) {
    return AnswerFrame(sync, 5, {1, 2, 3});
}
}  // namespace

class LinkCheckTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(LoadProgramPanels()); }

    void init() {
        InitVars();
        peer = std::make_unique<PtyPeer>();
        QVERIFY(peer->isOpen());
        UsePorts({peer->path()});
    }

    void cleanup() {
        SetTimerSource({});
        CloseCom(1);
        CloseCom(2);
        LineChanged();  // as the program closes a port: nothing of this test's line is awaited
        peer.reset();
    }

    void echoOutcomes_data() {
        QTest::addColumn<int>("answerSync");  // -1: no answer
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("status");
        QTest::newRow("sync 0x00AA") << 0x00AA << 1 << kEchoOk;
        QTest::newRow("bytes AA 00") << 0xAA00 << 0 << kBadSync;
        QTest::newRow("request echoed back") << 0x0055 << 0 << kBadSync;
        QTest::newRow("no answer") << -1 << 0 << kTimeout;
    }
    void echoOutcomes() {
        QFETCH(int, answerSync);
        QFETCH(int, result);
        QFETCH(QString, status);
        if (answerSync >= 0) peer->answer = [answerSync](const QByteArray &) { return Echo(quint16(answerSync)); };
        std::unique_ptr<MuteClock> clock;
        if (answerSync < 0) clock = std::make_unique<MuteClock>(std::initializer_list<int>{protocol::kEcho});
        QCOMPARE(OpenPortAsProgram(com), 0);
        const StepOutcome check = CheckComLine(com);
        QCOMPARE(check.result, result);
        QCOMPARE(QString(check.status), status);

        // One echo request carrying the current parameter set.
        QCOMPARE(peer->requests.size(), 1);
        const QByteArray request = peer->requests[0];
        QCOMPARE(WordAt(request, 0), quint16(0x0055));
        QCOMPARE(WordAt(request, 2), quint16(5));
        QCOMPARE(WordAt(request, 4), quint16(power));
        QCOMPARE(WordAt(request, 4 + 2 * 12), quint16(slope));
        if (answerSync >= 0) {
            QCOMPARE(int(pp[0]), answerSync);  // the answer's sync word lands in word 0
            QCOMPARE(int(pp[1]), 2);
        }
    }

    // The clock seam decides the edges exactly: the wait reads the clock once
    // at its start and once per pass.
    void answerInTheLastPassIsStillEvaluated() {
        peer->answer = [](const QByteArray &) { return Echo(0x00AA); };
        bool started = false;
        SetTimerSource([&started] {
            if (!started) { started = true; return 0.0; }
            return rx_flag ? 1.6 : 1.0;  // the pass that brings the answer is past the limit
        });
        QCOMPARE(OpenPortAsProgram(1), 0);
        const StepOutcome check = CheckComLine(1);
        QCOMPARE(check.result, 1);
        QVERIFY(tdiff > TIMEOUT);
        QCOMPARE(QString(check.status), kEchoOk);
    }

    void elapsedEqualToTheLimitStillWaits() {
        peer->answer = [](const QByteArray &) { return Echo(0x00AA); };
        peer->delayMs = 100;
        bool started = false;
        SetTimerSource([&started] {
            if (!started) { started = true; return 10.0; }
            return 10.0 + TIMEOUT;
        });
        QCOMPARE(OpenPortAsProgram(1), 0);
        const StepOutcome check = CheckComLine(1);
        QCOMPARE(check.result, 1);
        QCOMPARE(QString(check.status), kEchoOk);
    }

    void elapsedJustAboveTheLimitTimesOut() {
        bool started = false;
        SetTimerSource([&started] {
            if (!started) { started = true; return 0.0; }
            return 1.5000001;
        });
        QCOMPARE(OpenPortAsProgram(1), 0);
        const StepOutcome check = CheckComLine(1);
        QCOMPARE(check.result, 0);
        QCOMPARE(QString(check.status), kTimeout);
    }

    void notificationTakesOneFrameAndDropsTheRest() {
        QCOMPARE(OpenPortAsProgram(1), 0);
        rx_flag = graphrefresh = 0;
        QByteArray bytes = AnswerFrame(0x00AA, 8, {0x1234, 0xFFFF});
        bytes.append("\x01\x02\x03\x04", 4);
        peer->send(bytes);
        QTRY_COMPARE(rx_flag, 1);
        QCOMPARE(graphrefresh, 1);
        QCOMPARE(int(pp[0]), 0x1234);
        QCOMPARE(int(pp[1]), 0xFFFF);
        ProcessSystemEvents();
        QCOMPARE(GetInQLen(1), 0);  // the 4 extra bytes were flushed
    }

    // Bytes that are not part of an answer (the tail of the one before, a
    // stray byte on the line) arrive after the notification's flush and
    // would put every later frame out of step.
    void answersStayInStep_data() {
        QTest::addColumn<QByteArray>("before");  // sent with each answer, ahead of it
        QTest::addColumn<QByteArray>("after");   // sent once the answer was taken
        QTest::newRow("clean line") << QByteArray() << QByteArray();
        QTest::newRow("one stray byte, once") << QByteArray("\x37", 1) << QByteArray();
        QTest::newRow("stray zero byte") << QByteArray("\x00", 1) << QByteArray();
        QTest::newRow("five bytes after each answer") << QByteArray() << QByteArray(5, '\xEE');
        QTest::newRow("noise with a request sync before each")
            << QByteArray("\x13\x00\x55\xAA", 4) << QByteArray("\x01", 1);
        QTest::newRow("more than a frame of noise") << QByteArray(40, '\x7F') << QByteArray();
    }
    void answersStayInStep() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QCOMPARE(OpenPortAsProgram(1), 0);
        const bool once = QByteArray(QTest::currentDataTag()).contains("once");
        for (quint16 k = 1; k <= 4; ++k) {
            rx_flag = 0;
            peer->send((k == 1 || !once ? before : QByteArray()) + AnswerFrame(0x00AA, 8, {k, quint16(1000 + k), 0xFFFF}));
            QTRY_COMPARE(rx_flag, 1);
            QCOMPARE(int(pp[0]), int(k));
            QCOMPARE(int(pp[1]), 1000 + k);
            QCOMPARE(int(pp[2]), 0xFFFF);
            QCOMPARE(int(szReadBuf[1]), 0xAA);  // the frame lies in szReadBuf from byte 0
            peer->send(after);
            QTest::qWait(20);  // arrives after the flush, as on a paced line
        }
    }

    // Only a frame that is all there is taken: the rest of one that began
    // after leftovers is waited for.
    void frameAfterLeftoversWaitsForItsLastBytes() {
        QCOMPARE(OpenPortAsProgram(1), 0);
        rx_flag = 0;
        const QByteArray frame = AnswerFrame(0x00AA, 8, {11, 22});
        peer->send(QByteArray(3, '\xEE') + frame.left(33));  // 36 bytes waiting, 3 of them leftovers
        QTest::qWait(50);
        QCOMPARE(rx_flag, 0);
        peer->send(frame.mid(33));
        QTRY_COMPARE(rx_flag, 1);
        QCOMPARE(int(pp[0]), 11);
        QCOMPARE(int(pp[1]), 22);
    }

    void eventsWithoutTheCountBitChangeNothing() {
        std::memset(szReadBuf, 0x11, 36);
        rx_flag = graphrefresh = 0;
        pp[0] = 42;
        RX_Receive_Function(1, 0x0002, nullptr);
        RX_Receive_Function(1, 0x0004, nullptr);
        QCOMPARE(rx_flag, 0);
        QCOMPARE(graphrefresh, 0);
        QCOMPARE(int(pp[0]), 42);
    }

    void openErrorTexts_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        const std::pair<int, const char *> rows[] = {
            {-1, "Unknown system error"}, {-2, "Invalid port number"}, {-3, "Port is not open"},
            {-4, "Unknown I/0 error"},    {-5, "RS-232 error!"},       {-6, "No serial port found"},
            {-7, "Cannot open port"},     {-8, "RS-232 error!"},       {-12, "RS-232 error!"},
            {-13, "Invalid parameter"},   {-14, "RS-232 error!"},      {-99, "Timeout"},
            {-100, "RS-232 error!"},
            {-301, "Invalid remote port address"},
            {-302, "Remote port: host not found"},
            {-303, "Remote port refused the connection"},
            {-304, "Remote port not reached within 3 s"},
            {-305, "Remote port could not be reached"},
            {-306, "Remote port closed the connection"},
            {-307, "Remote port did not take the RFC 2217 line settings"},
            {-308, "RS-232 error!"}};
        for (const auto &[code, text] : rows) QTest::newRow(text) << code << text;
    }
    void openErrorTexts() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(QString(OpenErrorText(code)), text);
    }

    void openFailuresReachTheStatusBox_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("status");
        QTest::newRow("device missing") << "/nonexistent/tty" << 1 << "No serial port found";
        QTest::newRow("port beyond the table") << "" << 2 << "Invalid port number";
        QTest::newRow("not a serial device") << "regular-file" << 1 << "Cannot open port";
        QTest::newRow("nothing at a remote port") << "closed-remote-port" << 1 << "Remote port refused the connection";
        QTest::newRow("remote port URL without port") << "rfc2217://127.0.0.1" << 1 << "Invalid remote port address";
    }
    void openFailuresReachTheStatusBox() {
        QFETCH(QString, device);
        QFETCH(int, port);
        QFETCH(QString, status);
        QTemporaryFile file;
        QVERIFY(file.open());
        if (device == "regular-file") device = file.fileName();
        if (device == "closed-remote-port") {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            device = QString("socket://127.0.0.1:%1").arg(closed.serverPort());
        }
        if (!device.isEmpty()) UsePorts({device});
        InitRS232(port);
        QVERIFY(ret < 0);
        QCOMPARE(StatusText(), status);
        QVERIFY(peer->requests.isEmpty());
    }

    // Port 2 is the same device as port 1: it can only open once port 1 is
    // closed, so success shows that the old port was closed first. Each
    // port is learnt whole: echo, hardware, RAM set, firmware text.
    void portChangeClosesTheOldPortFirst() {
        SimProcess sim;
        const QString device = sim.start({"--verbose", "--eeprom", state.filePath("eeprom.dat")});
        QVERIFY(!device.isEmpty());
        UsePorts({device, device});
        com = 1;
        InitRS232(com);
        QCOMPARE(StatusText(), kSimFirmware);

        QStringList seen;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&seen] {
            if (seen.isEmpty() || seen.last() != StatusText()) seen << StatusText();
        });
        probe.start(5);
        stop_flag = 0;
        auto *selector = qobject_cast<QComboBox *>(GetCtrlWidget(pHandle, PANEL_DropDCom));
        QVERIFY(selector);
        selector->showPopup();  // the list follows the port table
        QCOMPARE(selector->count(), 2);
        selector->hidePopup();
        selector->setCurrentIndex(1);
        emit selector->activated(1);  // as a user's choice
        probe.stop();

        QCOMPARE(stop_flag, 1);
        QCOMPARE(com, 2);
        QCOMPARE(ret, 72);  // the firmware text came whole
        QCOMPARE(StatusText(), kSimFirmware);
        QVERIFY2(seen.contains(kInitPort), qPrintable(seen.join(" | ")));
        QCOMPARE(GetInQLen(1), int(kComPortNotOpen));
        sim.stop();
        QCOMPARE(sim.process().readAllStandardError().count("rx command"), 8);
        CloseCom(2);
    }

    void portChangeAlsoWhenTheOldPortNeverOpened() {
        SimProcess sim;
        const QString device = sim.start({"--eeprom", state.filePath("eeprom.dat")});
        QVERIFY(!device.isEmpty());
        UsePorts({"/nonexistent/tty", device});
        SetCtrlVal(pHandle, PANEL_DropDCom, 1);
        com = 1;
        InitRS232(com);
        QCOMPARE(StatusText(), QString("No serial port found"));
        CC_DropDCom(pHandle, PANEL_DropDCom, EVENT_VAL_CHANGED, nullptr, 0, 0);  // value 1 still
        QCOMPARE(StatusText(), QString("No serial port found"));
        SetCtrlVal(pHandle, PANEL_DropDCom, 2);
        CC_DropDCom(pHandle, PANEL_DropDCom, EVENT_COMMIT, nullptr, 0, 0);
        QCOMPARE(com, 2);
        QCOMPARE(StatusText(), kSimFirmware);
        SetCtrlVal(pHandle, PANEL_DropDCom, 1);
        CloseCom(2);
    }

    void otherSelectorEventsAreIgnored() {
        com = 1;
        stop_flag = 0;
        SetCtrlVal(pHandle, PANEL_DropDCom, 1);
        CC_DropDCom(pHandle, PANEL_DropDCom, EVENT_LEFT_CLICK, nullptr, 0, 0);
        CC_DropDCom(pHandle, PANEL_DropDCom, EVENT_GOT_FOCUS, nullptr, 0, 0);
        QCOMPARE(stop_flag, 0);
        QVERIFY(peer->requests.isEmpty());
        stop_flag = 1;
    }

    // An unplugged adapter: the port closes on its first error, and later
    // requests time out instead of failing loudly.
    void unpluggedAdapterTimesOut() {
        peer->answer = [](const QByteArray &) { return Echo(0x00AA); };
        QCOMPARE(OpenPortAsProgram(com), 0);
        QCOMPARE(CheckComLine(com).result, 1);
        peer->hangUp();
        QTRY_COMPARE(GetInQLen(1), int(kComPortNotOpen));
        QVERIFY(ComWrt(1, "x", 1) < 0);
        const StepOutcome check = CheckComLine(1);
        QCOMPARE(check.result, 0);
        QCOMPARE(QString(check.status), kTimeout);
    }

private:
    std::unique_ptr<PtyPeer> peer;
    QTemporaryDir state;
};

QTEST_MAIN(LinkCheckTest)
#include "test_link_check.moc"
