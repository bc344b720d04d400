// Remote ports through the port functions, against a serial device server
// of the test's own in this thread (raw TCP, or Telnet with RFC 2217 in the
// ways a server may answer), and against addresses nobody answers at.
//
// The server runs only while events are processed: the opening processes
// them, a ComRd does not, so what a read is to find is sent before it.
#include "platform/port_table.h"
#include "platform/rs232.h"
#include "platform/tcp_transport.h"
#include "platform/userint.h"
#include "support/dead_addresses.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <sys/resource.h>

namespace {
constexpr int kPort = 3;

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// An answer frame with 0xFF and CR bytes in it.
const QByteArray kAnswer = Bytes({0x00, 0xAA, 0x00, 0x08, 0xFF, 0xFF, 0x0D, 0x00, 0x0D, 0x0A, 0xFF, 0x01}) +
                           QByteArray(24, char(0xFF));
const QByteArray kRequest = Bytes({0x00, 0x55, 0x00, 0x08, 0xFF, 0x0D, 0x00, 0xFF}) + QByteArray(28, '\x11');

enum class Mode { kRaw, kAcks, kRefuses, kWrongSpeed, kSilent, kHangsUp };

// The server: what it received, the data in it, the COM-PORT requests
// (code and value) in order; it answers each request with code + 100 and
// the value (kWrongSpeed: 9600 for the speed).
class TestServer : public QObject {
public:
    explicit TestServer(Mode mode) : mode_(mode) {
        listener_.listen(QHostAddress::LocalHost, 0);
        connect(&listener_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = listener_.nextPendingConnection()) {
                client = s;
                ++accepted;
                wire.clear();
                answered_ = 0;
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onBytes(s); });
                if (mode_ == Mode::kRaw || mode_ == Mode::kSilent) continue;
                // As Debian's ser2net greets (WILL SGA, DO SGA, WILL ECHO, DONT ECHO, DO BINARY,
                // WILL BINARY), then takes the COM-port option or refuses it.
                send(Bytes({255, 251, 3, 255, 253, 3, 255, 251, 1, 255, 254, 1, 255, 253, 0, 255, 251, 0}));
                send(Bytes({255, mode_ == Mode::kRefuses ? 254 : 253, 44}));
            }
        });
    }
    QString url(const char *scheme) const {
        return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(listener_.serverPort());
    }
    void send(const QByteArray &bytes) {
        client->write(bytes);
        client->flush();  // in the system before this returns
    }
    void hangUp() { client->abort(); }

    QTcpSocket *client = nullptr;
    int accepted = 0;
    QByteArray wire;
    QByteArray data;
    QList<QByteArray> requests;

private:
    void onBytes(QTcpSocket *s) {
        wire += s->readAll();
        if (mode_ == Mode::kRaw || mode_ == Mode::kSilent) {
            data = wire;
            return;
        }
        if (mode_ == Mode::kHangsUp) {
            hangUp();
            return;
        }
        parse();
        for (; answered_ < requests.size(); ++answered_) {
            QByteArray value = requests[answered_].mid(1);
            if (mode_ == Mode::kWrongSpeed && requests[answered_][0] == 1) value = Bytes({0, 0, 0x25, 0x80});
            QByteArray reply = Bytes({255, 250, 44, requests[answered_][0] + 100});
            for (char c : value) reply += c == char(255) ? QByteArray(2, c) : QByteArray(1, c);
            send(reply + Bytes({255, 240}));
        }
    }
    // Telnet read back from all that came, as a reference of the test's own.
    void parse() {
        data.clear();
        requests.clear();
        for (qsizetype i = 0; i < wire.size(); ++i) {
            const auto b = static_cast<unsigned char>(wire[i]);
            if (b != 255) {
                data += wire[i];
            } else if (i + 1 < wire.size() && static_cast<unsigned char>(wire[i + 1]) == 255) {
                data += wire[++i];
            } else if (i + 1 < wire.size() && static_cast<unsigned char>(wire[i + 1]) == 250) {
                QByteArray sub;
                qsizetype j = i + 2;
                for (; j + 1 < wire.size() && !(wire[j] == char(255) && wire[j + 1] == char(240)); ++j) {
                    if (wire[j] == char(255)) ++j;  // doubled inside
                    sub += wire[j];
                }
                if (j + 1 >= wire.size()) return;  // not all here yet
                if (sub.startsWith(char(44))) requests << sub.mid(1);
                i = j + 1;
            } else {
                i += 2;  // an option command
            }
        }
    }

    Mode mode_;
    QTcpServer listener_;
    qsizetype answered_ = 0;
};

int Open(const QString &url) { return OpenComConfig(kPort, url.toLocal8Bit().constData(), 19200, 0, 8, 1, 4096, 4096); }

QList<QByteArray> frames;
void TakeFrame(int port, int, void *) {
    QByteArray frame(36, '\0');
    frame.resize(ComRd(port, frame.data(), 36));
    frames << frame;
}

// Drives events for ms milliseconds.
void ProcessFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) ProcessSystemEventsFor((ms - t.elapsed()) / 1000.0);
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

class TcpTransportTest : public QObject {
    Q_OBJECT
private slots:
    void init() { frames.clear(); }
    void cleanup() { CloseCom(kPort); }

    // Raw TCP: the bytes go and come as they are; arriving bytes reach the
    // notification once its count waits, a read takes them from the socket
    // without events, a flush drops what the system holds too.
    void rawCarriesBytesAsTheyAre() {
        TestServer server(Mode::kRaw);
        QCOMPARE(Open(server.url("socket")), 0);
        QTRY_VERIFY(server.client);
        QCOMPARE(ComWrt(kPort, kRequest.constData(), 36), 36);
        QTRY_COMPARE(server.data, kRequest);

        QCOMPARE(InstallComCallback(kPort, LWRS_RECEIVE, 36, 0, TakeFrame, nullptr), 0);
        server.send(kAnswer.left(10));
        ProcessFor(50);
        QVERIFY(frames.isEmpty());
        QCOMPARE(GetInQLen(kPort), 10);
        server.send(kAnswer.mid(10));
        QTRY_COMPARE(frames.size(), 1);
        QCOMPARE(frames[0], kAnswer);

        InstallComCallback(kPort, 0, 0, 0, nullptr, nullptr);
        server.send("abc");
        char b[8] = {};
        QCOMPARE(ComRd(kPort, b, 3), 3);
        QCOMPARE(QByteArray(b, 3), QByteArray("abc"));
        server.send("xy");
        FlushInQ(kPort);
        ProcessFor(50);
        QCOMPARE(GetInQLen(kPort), 0);
        QCOMPARE(GetOutQLen(kPort), 0);
    }

    // A server that sends bytes as its line brings them: once an answer
    // has begun, its bytes are left in the system until the rest can have
    // come at 19200 baud, then taken in, whole or not; a poll of the queue
    // takes in every byte meanwhile; the answer reaches the notification
    // whole, once. A large piece, as from a server that gathers answers, is
    // taken in at once (left unread it would go unacknowledged, and such a
    // server holds the rest back until it is).
    void heldWhileAnAnswerArrives() {
        TestServer server(Mode::kRaw);
        QCOMPARE(Open(server.url("socket")), 0);
        QTRY_VERIFY(server.client);
        char peek[600];
        // 2 bytes of a 512-byte block: the other 510 take 266 ms on the line.
        QCOMPARE(InstallComCallback(kPort, LWRS_RECEIVE, 512, 0, TakeFrame, nullptr), 0);
        server.send("ab");
        ProcessFor(50);
        QCOMPARE(ComPeek(kPort, peek, 600), 0);  // not taken in yet
        QTRY_COMPARE_WITH_TIMEOUT(ComPeek(kPort, peek, 600), 2, 2000);
        server.send("cd");
        ProcessFor(20);
        QCOMPARE(GetInQLen(kPort), 4);  // the poll takes them in
        FlushInQ(kPort);
        server.send(QByteArray(100, 'x'));
        ProcessFor(50);
        QCOMPARE(ComPeek(kPort, peek, 600), 100);
        FlushInQ(kPort);

        QCOMPARE(InstallComCallback(kPort, LWRS_RECEIVE, 36, 0, TakeFrame, nullptr), 0);
        for (const QByteArray &piece : {kAnswer.left(1), kAnswer.mid(1, 9), kAnswer.mid(10, 25), kAnswer.mid(35)}) {
            server.send(piece);
            ProcessFor(3);
        }
        QTRY_COMPARE(frames.size(), 1);
        QCOMPARE(frames[0], kAnswer);
        ProcessFor(50);
        QCOMPARE(frames.size(), 1);
        QCOMPARE(GetInQLen(kPort), 0);
    }

    // RFC 2217: the opening asks for the COM-port option and the line
    // settings, and succeeds only when the server says it took them.
    void rfc2217Opening_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        // The server answers on loopback at once: 2 s only tells an answer
        // taken from one waited out to the opening's 3 s, with room for a
        // machine that keeps the program off the core for a while.
        QTest::newRow("settings taken") << int(Mode::kAcks) << 0 << 0 << 2000;
        QTest::newRow("option refused") << int(Mode::kRefuses) << int(kComRemoteSettingsRefused) << 0 << 2000;
        QTest::newRow("another speed") << int(Mode::kWrongSpeed) << int(kComRemoteSettingsRefused) << 0 << 2000;
        QTest::newRow("hangs up") << int(Mode::kHangsUp) << int(kComRemoteClosed) << 0 << 2000;
        QTest::newRow("no Telnet: a raw server")
            << int(Mode::kSilent) << int(kComRemoteSettingsRefused) << kRemoteOpenMs - 50 << kRemoteOpenMs + 2000;
    }
    void rfc2217Opening() {
        QFETCH(int, mode);
        QFETCH(int, result);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        TestServer server(static_cast<Mode>(mode));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(Open(server.url("rfc2217")), result);
        QVERIFY2(clock.elapsed() >= minMs && clock.elapsed() <= maxMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(server.accepted, 1);
        if (result != 0) {
            QCOMPARE(GetInQLen(kPort), int(kComPortNotOpen));
            return;
        }
        // WILL BINARY, WILL SGA, WILL COM-PORT-OPTION, DO BINARY, DO SGA; ECHO refused.
        QVERIFY(server.wire.startsWith(Bytes({255, 251, 0, 255, 251, 3, 255, 251, 44, 255, 253, 0, 255, 253, 3})));
        QVERIFY(server.wire.contains(Bytes({255, 254, 1})));
        QCOMPARE(server.requests, (QList<QByteArray>{Bytes({1, 0, 0, 0x4B, 0}), Bytes({2, 8}), Bytes({3, 1}),
                                                     Bytes({4, 1})}));
        QCOMPARE(SetCTSMode(kPort, 0), 0);
        QTRY_COMPARE(server.requests.value(4), Bytes({5, 1}));  // no flow control
        QVERIFY(server.data.isEmpty());
    }

    // Over Telnet 0xFF is doubled both ways, and commands between data bytes
    // (an escape cut across segments, NOP, a modem-state notice) are taken off.
    void rfc2217EscapesDataBothWays() {
        TestServer server(Mode::kAcks);
        QCOMPARE(Open(server.url("rfc2217")), 0);
        QCOMPARE(ComWrt(kPort, kRequest.constData(), 36), 36);
        QTRY_COMPARE(server.data, kRequest);
        QVERIFY(server.wire.contains(Bytes({0x55, 0x00, 0x08, 0xFF, 0xFF, 0x0D, 0x00, 0xFF, 0xFF, 0x11})));

        QCOMPARE(InstallComCallback(kPort, LWRS_RECEIVE, 36, 0, TakeFrame, nullptr), 0);
        QByteArray escaped;
        for (char c : kAnswer) escaped += c == char(255) ? QByteArray(2, c) : QByteArray(1, c);
        server.send(escaped.left(5));  // ends inside the first escape
        ProcessFor(20);
        server.send(escaped.mid(5, 3) + Bytes({255, 241, 255, 250, 44, 107, 0x30, 255, 240}) + escaped.mid(8, 9));
        ProcessFor(20);
        QVERIFY(frames.isEmpty());
        server.send(escaped.mid(17));
        QTRY_COMPARE(frames.size(), 1);
        QCOMPARE(frames[0], kAnswer);
        QCOMPARE(GetInQLen(kPort), 0);
    }

    // The server hangs up: the port closes at once, as on an unplugged
    // adapter, whether events run or a read waits; opening it again
    // connects anew.
    void droppedConnectionClosesThePort_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("scheme");
        QTest::newRow("raw") << int(Mode::kRaw) << "socket";
        QTest::newRow("rfc2217") << int(Mode::kAcks) << "rfc2217";
    }
    void droppedConnectionClosesThePort() {
        QFETCH(int, mode);
        QFETCH(QString, scheme);
        TestServer server(static_cast<Mode>(mode));
        const QString url = server.url(scheme.toLatin1().constData());
        QCOMPARE(Open(url), 0);
        QTRY_VERIFY(server.client);
        QCOMPARE(InstallComCallback(kPort, LWRS_RECEIVE, 36, 0, TakeFrame, nullptr), 0);

        // While events are processed.
        server.hangUp();
        QTRY_COMPARE_WITH_TIMEOUT(GetInQLen(kPort), int(kComPortNotOpen), 2000);
        QCOMPARE(ComWrt(kPort, kRequest.constData(), 36), int(kComPortNotOpen));
        QVERIFY(frames.isEmpty());

        // While a read waits for the rest of an answer.
        QCOMPARE(Open(url), 0);
        QTRY_COMPARE(server.accepted, 2);
        QCOMPARE(SetComTime(kPort, 2.0), 0);
        ProcessFor(50);  // the opening's exchange is over
        server.send(Bytes({0x00, 0xAA, 0x00, 0x08}));
        server.hangUp();
        char b[36];
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(ComRd(kPort, b, 36), 4);
        // At once, not after the read's time-out: 1 s is that line drawn with
        // room for a busy machine.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(GetInQLen(kPort), int(kComPortNotOpen));
    }

    // Nobody at the address: a closed port fails at once, a blackholed one
    // when the opening's time is up; events run all the while, and the wait
    // sleeps.
    void wrongAddressFailsInTime_data() {
        QTest::addColumn<bool>("blackholed");
        QTest::addColumn<int>("result");
        QTest::newRow("closed port") << false << int(kComRemoteRefused);
        QTest::newRow("blackholed") << true << int(kComRemoteNoAnswer);
    }
    void wrongAddressFailsInTime() {
        QFETCH(bool, blackholed);
        QFETCH(int, result);
        const Blackhole hole;
        const QString url = blackholed ? hole.url() : ClosedPortUrl();
        const EventTicks ticks;
        QElapsedTimer clock;
        clock.start();
        const double cpu0 = CpuSeconds();
        QCOMPARE(Open(url), result);
        const qint64 ms = clock.elapsed();
        const double cpu = CpuSeconds() - cpu0;
        // The bounds tell "at once" and "when the opening's 3 s are up" apart
        // and leave a loaded machine seconds of room; the CPU bound holds
        // however slow the machine is, since a wait that sleeps spends none.
        if (!blackholed) {
            QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
            return;
        }
        QVERIFY2(ms >= kRemoteOpenMs - 50 && ms < kRemoteOpenMs + 2000, qPrintable(QString::number(ms)));
        QVERIFY2(ticks.count >= kRemoteOpenMs / EventTicks::kMs / 3,
                 qPrintable(QString("%1 timer ticks").arg(ticks.count)));
        QVERIFY2(cpu < 0.25 * ms / 1000.0, qPrintable(QString("%1 s CPU in %2 ms").arg(cpu).arg(ms)));
    }
};

QTEST_GUILESS_MAIN(TcpTransportTest)
#include "test_tcp_transport.moc"
