// The monitor, end to end: the real program without a display watching
// simulated sensors at once: two that answer (one of which hangs up and
// comes back under the same link), one that never answers; its JSON lines,
// its daily CSV files and its end on SIGTERM; and the command lines it
// refuses before opening anything.
#include "link/protocol.h"
#include "live/record_line.h"
#include "support/ser2net_process.h"
#include "support/sim_process.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <map>

#include <sys/socket.h>

namespace {
QString Program() { return qEnvironmentVariable("RAVOR_BIN_DIR") + "/vivozi-ravor"; }

QProcessEnvironment Environment(const QString &home) {
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("HOME", home);
    return env;
}

// What the JSON lines told of one sensor, in order.
struct History {
    QList<QJsonObject> lines;
    bool liveAfterLost() const {
        bool lost = false;
        for (const QJsonObject &l : lines) {
            if (l["state"].toString() == "lost") lost = true;
            else if (lost && l["state"].toString() == "live") return true;
        }
        return false;
    }
    qint64 lastFrames() const { return lines.isEmpty() ? 0 : lines.last()["frames"].toInteger(); }
};

// Whether the other end still holds a connection: what it sent is read
// away (straight off the socket), and no end of it has come.
bool StillHeld(QTcpSocket *socket) {
    char buffer[256];
    for (;;) {
        const ssize_t n = ::recv(static_cast<int>(socket->socketDescriptor()), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}
}  // namespace

class MonitorTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void watchesSensorsAtOnceAndCarriesOn() {
        SimProcess steady, dropping, mute;
        const QString dropLink = dir.filePath("ttyDROP");
        QVERIFY(!steady.start({"--eeprom", dir.filePath("steady.dat")}).isEmpty());
        // Hangs up after its 40th answer (in the first run frames), back 0.3 s later.
        QVERIFY(!dropping.start({"--eeprom", dir.filePath("drop.dat"), "--link", dropLink, "--hangup-after", "40",
                                 "--replug-after", "300"})
                     .isEmpty());
        QVERIFY(!mute.start({"--mute", "all", "--eeprom", dir.filePath("mute.dat")}).isEmpty());
        const QString csv = dir.filePath("csv");
        QVERIFY(QDir().mkpath(csv));

        QProcess monitor;
        monitor.setProcessEnvironment(Environment(dir.path()));
        monitor.start(Program(), {"monitor", "--port", steady.path() + "," + dropLink + "," + mute.path(), "--names",
                                  "steady,drop/ping,mute", "--interval", "0.25", "--csv", csv});
        QVERIFY(monitor.waitForStarted(5000));

        // Until the dropped sensor is live again, the steady one has gone on
        // and the mute one has been retried.
        std::map<QString, History> sensors;
        bool together = false;  // one report saw both answering sensors live
        QElapsedTimer clock;
        clock.start();
        QByteArray pending;
        auto done = [&] {
            return sensors["drop_ping"].liveAfterLost() && sensors["steady"].lastFrames() > 100 && together &&
                   sensors["mute"].lines.size() > 8;
        };
        while (!done() && clock.elapsed() < 60000 && monitor.state() == QProcess::Running) {
            monitor.waitForReadyRead(500);
            pending += monitor.readAllStandardOutput();
            int end;
            QStringList round;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QJsonObject line = QJsonDocument::fromJson(pending.left(end)).object();
                pending.remove(0, end + 1);
                QVERIFY2(!line.isEmpty(), "every line is a JSON object");
                sensors[line["sensor"].toString()].lines << line;
                if (line["state"].toString() == "live") round << line["sensor"].toString();
                if (line["sensor"].toString() == "mute") {  // a report's last line
                    together = together || (round.contains("steady") && round.contains("drop_ping"));
                    round.clear();
                }
            }
        }
        QVERIFY2(done(), qPrintable(QString("after %1 ms: %2").arg(clock.elapsed()).arg(QString::fromUtf8(pending))));

        // The steady sensor went on undisturbed by the other's loss.
        for (const QJsonObject &l : sensors["steady"].lines) QVERIFY(l["state"].toString() != "lost");
        const QJsonObject live = sensors["steady"].lines.last();
        QCOMPARE(live["port"].toString(), steady.path());
        QVERIFY(live["framesPerSecond"].toDouble() > 0);
        QVERIFY(live["lineShare"].toDouble() > 0 && live["lineShare"].toDouble() <= 1.05);
        QVERIFY(live.contains("Mvalue") && live.contains("umValue") && live.contains("inTolerance"));
        QCOMPARE(live["status"].toString(), "Line Ok!");
        // The mute one: lost and retried, after the link check's time-out.
        const QJsonObject lost = sensors["mute"].lines.last();
        QVERIFY(lost["state"].toString() != "live");
        QVERIFY(!lost.contains("Mvalue"));
        bool timeoutShown = false;
        for (const QJsonObject &l : sensors["mute"].lines) timeoutShown |= l["status"].toString() == "Timeout-RS-232...";
        QVERIFY(timeoutShown);

        // SIGTERM: exit 0, every CSV line whole, one file a sensor that answered.
        monitor.terminate();
        QVERIFY(monitor.waitForFinished(10000));
        QCOMPARE(monitor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(monitor.exitCode(), 0);
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        for (const QString &name : {QString("steady"), QString("drop_ping")}) {
            QFile file(QDir(csv).filePath(name + "-" + today + ".csv"));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            const QByteArray text = file.readAll();
            QVERIFY(text.endsWith('\n'));
            const QList<QByteArray> lines = text.chopped(1).split('\n');
            QCOMPARE(lines.first() + "\n", QByteArray::fromStdString(ravor::RecordHeader()));
            for (const QByteArray &line : lines.mid(1)) QCOMPARE(line.count(',') + 1, 2 + protocol::kRunFrameWords - 1);
            QVERIFY(lines.size() - 1 >= sensors[name].lastFrames());
        }
        QVERIFY(!QFileInfo::exists(QDir(csv).filePath("mute-" + today + ".csv")));
    }

    // On a terminal (a pseudo-terminal by script(1)) the table is redrawn in
    // place: a sensor behind a serial device server, named HOST-PORT, live.
    void tableOnATerminalThroughADeviceServer() {
        if (Ser2netProcess::program().isEmpty()) QSKIP(qPrintable(Ser2netProcess::missingText()));
        SimProcess sensor;
        QVERIFY(!sensor.start({"--eeprom", dir.filePath("served.dat")}).isEmpty());
        Ser2netProcess server;
        const QString started = server.start(sensor.path(), Ser2netProcess::Accepter::kRfc2217);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const QString url = server.url();
        const QString name = url.mid(url.indexOf("://") + 3).replace(':', '-');

        QProcess terminal;
        terminal.setProcessEnvironment(Environment(dir.path()));
        terminal.start("script", {"-qfec", QString("'%1' monitor --port %2 --interval 0.3").arg(Program(), url), "/dev/null"});
        QVERIFY(terminal.waitForStarted(5000));
        QByteArray shown;
        QElapsedTimer clock;
        clock.start();
        auto liveRows = [&] { return shown.count(QByteArray("\x1b[2K") + name.toUtf8()) ; };
        while (clock.elapsed() < 30000 && !(shown.contains("live") && liveRows() >= 3)) {
            terminal.waitForReadyRead(300);
            shown += terminal.readAllStandardOutput();
        }
        terminal.terminate();  // the terminal goes: the monitor with it
        terminal.waitForFinished(5000);
        QVERIFY2(shown.contains("sensor") && shown.contains("frames/s") && shown.contains("status"), shown.constData());
        QVERIFY2(liveRows() >= 3 && shown.contains("live"), shown.constData());
        // Each report after the first goes back up over the one before (header and one row).
        QVERIFY2(shown.contains("\x1b[2A"), shown.constData());
        QVERIFY(shown.contains("Line Ok!"));
    }

    // Two remote ports that take the connection and never answer: each
    // open waits out its time, and a port whose retry comes due while the
    // other one opens waits its turn rather than opening inside that wait.
    // The listeners never hold two of the monitor's connections at once.
    void remotePortsOpenOneAtATime() {
        QTcpServer first, second;
        QVERIFY(first.listen(QHostAddress::LocalHost) && second.listen(QHostAddress::LocalHost));
        int mostOpen = 0, connections = 0;
        QList<QTcpSocket *> accepted;
        for (QTcpServer *server : {&first, &second}) {
            connect(server, &QTcpServer::newConnection, this, [&, server] {
                while (QTcpSocket *socket = server->nextPendingConnection()) {
                    ++connections;
                    // The monitor ends a failed open before it starts another,
                    // so that end is in by now.
                    const auto held = std::count_if(accepted.begin(), accepted.end(), StillHeld);
                    mostOpen = std::max(mostOpen, static_cast<int>(held) + 1);
                    accepted << socket;
                }
            });
        }
        QProcess monitor;
        monitor.setProcessEnvironment(Environment(dir.path()));
        monitor.start(Program(), {"monitor", "--json", "--port",
                                  QString("rfc2217://127.0.0.1:%1,rfc2217://127.0.0.1:%2").arg(first.serverPort()).arg(second.serverPort())});
        QVERIFY(monitor.waitForStarted(5000));
        // The first port, the second, then the first's retry, which came
        // due while the second was opening.
        QTRY_VERIFY_WITH_TIMEOUT(connections >= 3, 60000);
        monitor.terminate();
        QVERIFY(monitor.waitForFinished(10000));
        QCOMPARE(mostOpen, 1);
        qDeleteAll(accepted);
    }

    // Refused before anything is opened: exit 2 and one line.
    void refusedCommandLines_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        QTest::newRow("no ports") << QStringList{} << "needs --port";
        QTest::newRow("a port twice") << QStringList{"--port", "/dev/ttyS0,/dev/ttyS0"} << "given twice";
        QTest::newRow("a name twice") << QStringList{"--port", "/dev/ttyS0,/dev/ttyS1", "--names", "a,a"}
                                      << "named 'a'";
        QTest::newRow("names short") << QStringList{"--port", "/dev/ttyS0,/dev/ttyS1", "--names", "a"}
                                     << "1 names for 2 ports";
        QTest::newRow("interval 0") << QStringList{"--port", "/dev/ttyS0", "--interval", "0"} << "--interval";
        QTest::newRow("interval nan") << QStringList{"--port", "/dev/ttyS0", "--interval", "nan"} << "--interval";
        QTest::newRow("csv folder missing") << QStringList{"--port", "/dev/ttyS0", "--csv", "/nonexistent/ravor"}
                                            << "cannot be written";
        QTest::newRow("a bad remote port") << QStringList{"--port", "socket://host-without-port"} << "";
    }
    void refusedCommandLines() {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        QProcess monitor;
        monitor.setProcessEnvironment(Environment(dir.path()));
        monitor.start(Program(), QStringList{"monitor"} + args);
        QVERIFY(monitor.waitForFinished(10000));
        QCOMPARE(monitor.exitCode(), 2);
        QVERIFY(monitor.readAllStandardOutput().isEmpty());
        const QString err = QString::fromUtf8(monitor.readAllStandardError());
        QCOMPARE(err.count('\n'), 1);
        QVERIFY2(err.contains(says), qPrintable(err));
    }
};

QTEST_GUILESS_MAIN(MonitorTest)
#include "test_monitor.moc"
