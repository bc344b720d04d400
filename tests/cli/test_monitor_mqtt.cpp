// The monitor publishing to a real broker (Debian's mosquitto on loopback):
// the topics and payloads a subscriber sees, the retained status and info,
// a sensor lost and back, the end on SIGTERM, the Last Will after kill -9,
// the broker stopped and started again mid-run with the CSV files going on,
// TLS and passwords, and the command lines refused before anything is sent.
#include "live/record_line.h"
#include "support/broker_process.h"
#include "support/sim_process.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {
// Runs the vivozi-ravor executable from RAVOR_BIN_DIR as a child process and judges it from
// outside. Monitor collects its JSON lines and its stderr, while Subscriber shows what reached the
// broker. The tests that publish bring up a broker and simulated sensors of their own, then wait
// for conditions with time limits instead of sleeping for a fixed time. Output enters Monitor only
// through read(), so a test must call it, directly or through waitUntil, before it looks at lines
// or errors. The tests share one temporary directory, which is also the monitor's HOME.
QString Program() { return qEnvironmentVariable("RAVOR_BIN_DIR") + "/vivozi-ravor"; }

// Serves both as the right password for the broker and as the text searched for in the monitor's
// command line and stderr, so it has to be something that cannot turn up there by chance.
const QString kPassword = "s3cret-Pa55";

// The monitor with --json, its lines and its stderr as they come.
class Monitor {
public:
    // A failed QVERIFY returns from the test at once, so the child is ended here, whatever point
    // the test had reached. In the tests the monitor is declared after the broker and the sensors
    // and is therefore destroyed before them.
    ~Monitor() {
        process.kill();
        process.waitForFinished(5000);
    }

    // The environment is built from nothing: PATH, HOME and the given variables. A
    // RAVOR_MQTT_PASSWORD set in the shell that runs the tests therefore cannot reach the monitor
    // and change a result. The variables go in last, so they win over the two defaults.
    void start(const QString &home, const QStringList &args, const QMap<QString, QString> &variables = {}) {
        QProcessEnvironment env;
        env.insert("PATH", qEnvironmentVariable("PATH"));
        env.insert("HOME", home);
        for (auto v = variables.begin(); v != variables.end(); ++v) env.insert(v.key(), v.value());
        process.setProcessEnvironment(env);
        process.start(Program(), QStringList{"monitor", "--json", "--interval", "0.3"} + args);
        process.waitForStarted(5000);
    }

    // Waits until `done` holds, reading as it goes; false after `ms`.
    bool waitUntil(const std::function<bool()> &done, int ms = 30000) {
        QElapsedTimer clock;
        clock.start();
        while (true) {
            read();
            if (done()) return true;
            // The check for the end of the process comes after read() and done(), so what the
            // monitor wrote just before it ended is still looked at once before this gives up.
            if (clock.elapsed() > ms || process.state() != QProcess::Running) return false;
            // Returns early for new standard output only. Text on stderr alone is picked up when
            // the 200 ms are over, which also keeps the time limit checked while the monitor is
            // silent.
            process.waitForReadyRead(200);
        }
    }

    // The last report line of a sensor.
    QJsonObject last(const QString &sensor) const {
        // Searches from the newest line back. Before the sensor's first report the result is an
        // empty object whose "frames" reads as 0, so the tests can compare counts without asking
        // whether a report exists.
        for (auto l = lines.crbegin(); l != lines.crend(); ++l)
            if ((*l)["sensor"].toString() == sensor) return *l;
        return {};
    }

    void read() {
        pending += process.readAllStandardOutput();
        errors += QString::fromUtf8(process.readAllStandardError());
        int end;
        // A chunk may end in the middle of a line. Given one whole line and the first half of the
        // next, the loop takes the whole one and leaves the half in pending for the next call.
        while ((end = pending.indexOf('\n')) >= 0) {
            // A line that is no JSON object is still added, as an empty object, so lines.isEmpty()
            // means that no complete line came at all.
            lines << QJsonDocument::fromJson(pending.left(end)).object();
            pending.remove(0, end + 1);
        }
    }

    QProcess process;
    QByteArray pending;
    QList<QJsonObject> lines;
    QString errors;
};

// An empty payload stands for any payload, so this cannot ask for a message that is empty. Topic
// and payload are captured by value, so the predicate does not depend on the temporaries it was
// made from.
auto Is(const QString &topic, const QByteArray &payload = {}) {
    return [=](const BrokerMessage &m) { return m.topic == topic && (payload.isEmpty() || m.payload == payload); };
}

// A payload that is not a JSON object gives an empty object, so a malformed message shows up as
// missing fields in the checks that follow.
QJsonObject JsonOf(const BrokerMessage &m) { return QJsonDocument::fromJson(m.payload).object(); }

// Wants exactly three digits of milliseconds and an explicit zone: a time ending in
// 08:09:10.123+02:00 or 08:09:10.123Z passes, one ending in 08:09:10.123 does not.
const QRegularExpression kTime(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}([+-]\d\d:\d\d|Z)$)");

// The run frame's words by name, as a frame message carries them.
QStringList FrameWordNames() {
    // The name is the column's title up to the first space, so whatever follows the space is
    // dropped. The titles come from the same table that the CSV test counts its columns by.
    QStringList names;
    for (const ravor::RecordColumn &c : ravor::RecordValueColumns())
        names << QString::fromUtf8(c.title).section(' ', 0, 0);
    return names;
}

// A program that cannot be started, takes longer than 60 s, crashes or exits with another code
// than 0 counts as failed.
bool Run(const QString &program, const QStringList &args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
}  // namespace

// Qt Test runs the private slots in the order they are declared and feeds a slot the rows of the
// one with the same name and _data. The directory lasts as long as the object, so files made for
// one row are still there for the next.
class MonitorMqttTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString path(const QString &name) const { return dir.filePath(name); }

private slots:
    // Runs once before the other slots. A skip here skips the whole class, the refused command
    // lines included.
    void initTestCase() {
        QVERIFY(dir.isValid());
        if (!BrokerInstalled())
            QSKIP("mosquitto and mosquitto-clients are not installed (scripts/setup.sh installs them)");
    }

    // One monitor, two sensors, every topic: what a subscriber sees while it
    // runs, what a later one finds retained, and the end on SIGTERM.
    void publishesTopicsAndPayloads() {
        BrokerProcess broker;
        QVERIFY(broker.start(dir.path()));
        Subscriber sub;
        // Subscribed before the monitor starts, so that the first "online" of each sensor arrives
        // live and the sequence of states can be checked from its beginning.
        QVERIFY(sub.start(broker.port(), "plant/#", "plant/probe"));
        SimProcess steady, dropping;
        QVERIFY(!steady.start({"--eeprom", path("steady.dat")}).isEmpty());
        // Hangs up after its 40th answer (in the first run frames), back 0.3 s later.
        const QString dropLink = path("ttyDROP");
        QVERIFY(!dropping.start({"--eeprom", path("drop.dat"), "--link", dropLink, "--hangup-after", "40",
                                 "--replug-after", "300"})
                     .isEmpty());

        Monitor monitor;
        // Ports and names are paired by position, which the check of "port" in the info message
        // relies on. The URL ends in a slash here and not in the later tests; either way a topic
        // must have three levels, such as plant/steady/status.
        monitor.start(dir.path(), {"--port", steady.path() + "," + dropLink, "--names", "steady,drop", "--frames",
                                   "--publish", QString("mqtt://127.0.0.1:%1/plant/").arg(broker.port())});

        // The dropped sensor: online, offline while lost, online again.
        const auto statusesOf = [&](const QString &sensor) {
            // Gathers the whole history anew on each call, so the wait below looks at the sequence
            // so far and not at the message it is handed. Joined with commas, the states can be
            // searched as one text.
            QStringList seen;
            for (const BrokerMessage &m : sub.messages())
                if (m.topic == "plant/" + sensor + "/status") seen << QString::fromUtf8(m.payload);
            return seen.join(',');
        };
        QVERIFY2(sub.waitFor([&](const BrokerMessage &) { return statusesOf("drop").contains("online,offline,online"); },
                             60000),
                 qPrintable(statusesOf("drop") + " / " + monitor.errors));
        QVERIFY(sub.waitFor(
            [](const BrokerMessage &m) { return m.topic == "plant/steady/stats" && JsonOf(m)["frames"].toInteger() > 20; },
            30000));
        QVERIFY(sub.waitFor(Is("plant/drop/frame"), 30000));

        // Only the four topics of each sensor, and the probe.
        const QStringList leaves{"status", "info", "stats", "frame"};
        for (const BrokerMessage &m : sub.messages()) {
            if (m.topic == "plant/probe") continue;
            const QStringList levels = m.topic.split('/');
            QVERIFY2(levels.size() == 3 && QStringList({"steady", "drop"}).contains(levels[1]) &&
                         leaves.contains(levels[2]),
                     qPrintable(m.topic));
            if (levels[2] == "status") {
                QVERIFY(m.payload == "online" || m.payload == "offline");
                // The payload of a status is a bare word, so its time travels in the message's
                // properties. Splitting at "time:" and not at a colon leaves the colons inside the
                // time alone.
                QVERIFY2(kTime.match(m.properties.section("time:", 1).trimmed()).hasMatch(), qPrintable(m.properties));
                continue;
            }
            const QJsonObject json = JsonOf(m);
            QVERIFY2(kTime.match(json["time"].toString()).hasMatch(), m.payload.constData());
            if (levels[2] == "info") {
                QCOMPARE(json["port"].toString(), levels[1] == "steady" ? steady.path() : dropLink);
                QCOMPARE(json["firmware"].toString(), kSimFirmware);
                QCOMPARE(json["ramSet"].toArray().size(), 16);
                QCOMPARE(json["hardware"].toArray().size(), 4);
                // The second of the four hardware values is repeated under a name of its own, and
                // the two must agree.
                QCOMPARE(json["pixels"].toInt(), json["hardware"].toArray()[1].toInt());
                QVERIFY(!json["description"].toArray().isEmpty());
            } else if (levels[2] == "stats") {
                for (const char *series : {"measuredPixels", "measuredMicrometres"}) {
                    const QJsonObject s = json[series].toObject();
                    QCOMPARE(s["n"].toInteger(), json["frames"].toInteger());
                    // Without frames there is nothing to put in order, so only the two counts are
                    // compared.
                    if (s["n"].toInteger() == 0) continue;
                    QVERIFY(s["min"].toDouble() <= s["mean"].toDouble() && s["mean"].toDouble() <= s["max"].toDouble());
                    QVERIFY(s.contains("stddev"));
                }
                QVERIFY(json["outOfTolerance"].toInteger() <= json["frames"].toInteger());
            } else {
                // The size and the loop work together: with each name present and the count exact,
                // there is no room for a key that is not in the table.
                QCOMPARE(json.size(), FrameWordNames().size() + 1);  // and the time
                for (const QString &name : FrameWordNames()) QVERIFY2(json.contains(name), qPrintable(name));
            }
        }
        // A frame's value lies within the statistics that followed it.
        const auto &all = sub.messages();
        const auto frame = std::find_if(all.begin(), all.end(), Is("plant/steady/frame"));
        QVERIFY(frame != all.end());
        // The search starts at the frame, not at the beginning, because an earlier report covers
        // earlier frames and its range need not hold this value.
        const auto stats = std::find_if(frame, all.end(), Is("plant/steady/stats"));
        QVERIFY(stats != all.end());
        const QJsonObject pixels = JsonOf(*stats)["measuredPixels"].toObject();
        QVERIFY(JsonOf(*frame)["Mvalue"].toInt() >= pixels["min"].toInt() &&
                JsonOf(*frame)["Mvalue"].toInt() <= pixels["max"].toInt());

        // A subscriber that comes later finds status and info retained.
        Subscriber later;
        // A + matches exactly one level, so the probe needs three levels to come back through this
        // filter; plant/probe would not. The first subscriber gets this probe too, under plant/#,
        // so the check of its topics has to stay above this line.
        QVERIFY(later.start(broker.port(), "plant/+/+", "plant/probe/later"));
        for (const QString &sensor : {QString("steady"), QString("drop")}) {
            // The broker sets the retained flag on what it had stored before the subscription,
            // which tells a kept status from one that happens to be published now.
            QVERIFY(later.waitFor([&](const BrokerMessage &m) { return m.retained && Is("plant/" + sensor + "/status", "online")(m); }, 10000));
            QVERIFY(later.waitFor([&](const BrokerMessage &m) { return m.retained && Is("plant/" + sensor + "/info")(m); }, 10000));
        }
        for (const BrokerMessage &m : later.messages())
            if (m.topic.endsWith("/stats") || m.topic.endsWith("/frame")) QVERIFY2(!m.retained, qPrintable(m.topic));

        // SIGTERM: offline for both, then exit 0.
        const qsizetype before = sub.messages().size();
        monitor.process.terminate();
        QVERIFY(monitor.process.waitForFinished(10000));
        // A process that leaves SIGTERM to its default action dies by the signal and is reported
        // as CrashExit, so this shows that the monitor handled it.
        QCOMPARE(monitor.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(monitor.process.exitCode(), 0);
        for (const QString &sensor : {QString("steady"), QString("drop")}) {
            QVERIFY(sub.waitFor(Is("plant/" + sensor + "/status", "offline"), 10000, before));
        }
    }

    // kill -9: the broker publishes each sensor's Last Will, retained.
    void lastWillAfterKill() {
        BrokerProcess broker;
        QVERIFY(broker.start(dir.path()));
        SimProcess a, b;
        QVERIFY(!a.start({"--eeprom", path("a.dat")}).isEmpty());
        QVERIFY(!b.start({"--eeprom", path("b.dat")}).isEmpty());
        Subscriber sub;
        QVERIFY(sub.start(broker.port(), "cell/#", "cell/probe"));
        Monitor monitor;
        monitor.start(dir.path(), {"--port", a.path() + "," + b.path(), "--names", "a,b", "--publish",
                                   QString("mqtt://127.0.0.1:%1/cell").arg(broker.port())});
        // MQTT hands over the will when a connection is made, and one connection has one will.
        // Both sensors must be seen online before the kill, or there might be no will yet to
        // publish.
        for (const QString &s : {QString("a"), QString("b")}) QVERIFY(sub.waitFor(Is("cell/" + s + "/status", "online"), 30000));
        // SIGKILL cannot be caught, so the monitor gets no chance to say anything itself: an
        // "offline" after this index is the broker's doing.
        const qsizetype before = sub.messages().size();
        ::kill(pid_t(monitor.process.processId()), SIGKILL);
        QVERIFY(monitor.process.waitForFinished(10000));
        Subscriber later;
        QVERIFY(later.start(broker.port(), "cell/+/status", "cell/probe/status"));
        for (const QString &s : {QString("a"), QString("b")}) {
            QVERIFY(sub.waitFor(Is("cell/" + s + "/status", "offline"), 10000, before));
            QVERIFY(later.waitFor([&](const BrokerMessage &m) { return m.retained && Is("cell/" + s + "/status", "offline")(m); }, 10000));
        }
    }

    // The broker stopped and started again: the monitor says so, measures
    // and records on, and publishes status and info again once it is back.
    void brokerStoppedAndStartedMidRun() {
        BrokerProcess broker;
        QVERIFY(broker.start(dir.path()));
        // Kept so that the second start listens where the monitor was told to connect; its URL is
        // fixed for the whole run.
        const quint16 port = broker.port();
        SimProcess sensor;
        QVERIFY(!sensor.start({"--eeprom", path("restart.dat")}).isEmpty());
        const QString csv = path("restart-csv");
        QVERIFY(QDir().mkpath(csv));
        Monitor monitor;
        monitor.start(dir.path(), {"--port", sensor.path(), "--names", "m", "--csv", csv, "--publish",
                                   QString("mqtt://127.0.0.1:%1/site").arg(port)});
        {
            // Proves that the monitor was connected before the broker goes away. The block ends
            // this subscriber before its broker is stopped.
            Subscriber sub;
            QVERIFY(sub.start(port, "site/#", "site/probe"));
            QVERIFY(sub.waitFor(Is("site/m/info"), 30000));
        }

        broker.stop();
        QVERIFY2(monitor.waitUntil([&] { return monitor.errors.contains("broker"); }), qPrintable(monitor.errors));
        const qint64 framesAtLoss = monitor.last("m")["frames"].toInteger();
        // With 50 frames at the loss, this waits for a report of at least 81, so measuring
        // demonstrably went on while there was no broker.
        QVERIFY(monitor.waitUntil([&] { return monitor.last("m")["frames"].toInteger() > framesAtLoss + 30; }));
        const qint64 framesWithoutBroker = monitor.last("m")["frames"].toInteger();

        QVERIFY(broker.start(dir.path(), port));
        Subscriber sub;
        QVERIFY(sub.start(port, "site/#", "site/probe"));
        // The broker forgot everything (no persistence): what it holds now
        // was published again.
        QVERIFY(sub.waitFor(Is("site/m/status", "online"), 60000));
        QVERIFY(sub.waitFor(Is("site/m/stats"), 10000));
        Subscriber later;
        QVERIFY(later.start(port, "site/m/+", "site/m/probe"));
        QVERIFY(later.waitFor([](const BrokerMessage &m) { return m.retained && Is("site/m/status", "online")(m); }, 10000));
        QVERIFY(later.waitFor([](const BrokerMessage &m) { return m.retained && Is("site/m/info")(m); }, 10000));
        QVERIFY2(monitor.waitUntil([&] { return monitor.errors.contains("connected again"); }), qPrintable(monitor.errors));

        monitor.process.terminate();
        QVERIFY(monitor.process.waitForFinished(10000));
        QCOMPARE(monitor.process.exitCode(), 0);
        // Fetches what was written between the last wait and the exit, so that the lines checked
        // next are complete.
        monitor.read();
        // Losing the broker must not be reported as losing the sensor.
        for (const QJsonObject &l : monitor.lines) QCOMPARE(l["state"].toString() == "lost", false);
        QFile file(QDir(csv).filePath("m-" + QDate::currentDate().toString(Qt::ISODate) + ".csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.endsWith('\n'));
        // Without its last newline the text splits into rows only: a header and two rows give
        // three parts, not a fourth empty one.
        const QList<QByteArray> rows = text.chopped(1).split('\n');
        for (const QByteArray &row : rows.mid(1)) QCOMPARE(row.count(',') + 1, int(ravor::kRecordTimeColumns + ravor::RecordValueColumns().size()));
        // The header is not counted. If 81 frames had been reported while the broker was away, the
        // file needs at least 82 rows.
        QVERIFY(rows.size() - 1 >= framesWithoutBroker);
    }

    // TLS with a certificate the test made, and the password from a file or
    // the environment, never on the command line.
    void tlsAndCredentials_data() {
        QTest::addColumn<QString>("caFile");
        QTest::addColumn<QString>("password");   // in the file, or "" to use the environment
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("refusal");    // in the monitor's stderr; "" when it publishes
        QTest::newRow("password file") << "ca.pem" << kPassword << "" << "";
        QTest::newRow("password in the environment") << "ca.pem" << "" << kPassword << "";
        QTest::newRow("wrong password") << "ca.pem" << "wrong" << "" << "refused";
        // The password is right in this row, so the certificate alone can keep the monitor from
        // publishing. In the row above it is the other way round.
        QTest::newRow("another authority's certificate") << "other-ca.pem" << kPassword << "" << "broker";
    }
    void tlsAndCredentials() {
        QFETCH(QString, caFile);
        QFETCH(QString, password);
        QFETCH(QString, environment);
        QFETCH(QString, refusal);
        if (QStandardPaths::findExecutable("openssl").isEmpty()) QSKIP("openssl is not installed: no certificate to test TLS with");
        const QString tls = path("tls");
        // Making keys is slow, so the first row that gets here makes the set and later rows reuse
        // it from the shared directory.
        if (!QFileInfo::exists(QDir(tls).filePath("server.pem"))) {
            QVERIFY(QDir().mkpath(tls));
            const auto in = [&](const QString &name) { return QDir(tls).filePath(name); };
            QFile ext(in("san.ext"));
            QVERIFY(ext.open(QIODevice::WriteOnly));
            // The monitor connects to an address and not to a name, so the certificate has to list
            // that address as an IP entry for the host check to pass.
            ext.write("subjectAltName=IP:127.0.0.1\n");
            ext.close();
            for (const QString &ca : {QString("ca"), QString("other-ca")})
                QVERIFY(Run("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                                        "/CN=test " + ca, "-keyout", in(ca + ".key"), "-out", in(ca + ".pem")}));
            QVERIFY(Run("openssl", {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout",
                                    in("server.key"), "-out", in("server.csr")}));
            QVERIFY(Run("openssl", {"x509", "-req", "-in", in("server.csr"), "-CA", in("ca.pem"), "-CAkey",
                                    in("ca.key"), "-CAcreateserial", "-days", "2", "-extfile", in("san.ext"), "-out",
                                    in("server.pem")}));
            QVERIFY(Run("mosquitto_passwd", {"-b", "-c", in("passwords"), "ravor", kPassword}));
        }
        const auto in = [&](const QString &name) { return QDir(tls).filePath(name); };
        BrokerProcess broker;
        // With anonymous clients turned away, a status that arrives proves that the monitor
        // presented the right user and password.
        QVERIFY(broker.start(dir.path(), 0,
                             {"cafile " + in("ca.pem"), "certfile " + in("server.pem"), "keyfile " + in("server.key"),
                              "password_file " + in("passwords"), "allow_anonymous false"}));
        // The subscriber uses the right authority and password in all rows, so it can watch the
        // topics even where the monitor is kept out.
        const QStringList credentials{"--cafile", in("ca.pem"), "-u", "ravor", "-P", kPassword};
        Subscriber sub;
        QVERIFY2(sub.start(broker.port(), "secure/#", "secure/probe", credentials), sub.errors().constData());

        SimProcess sensor;
        QVERIFY(!sensor.start({"--eeprom", path("tls.dat")}).isEmpty());
        QStringList args{"--port", sensor.path(), "--names", "s", "--publish",
                         QString("mqtts://127.0.0.1:%1/secure").arg(broker.port()), "--mqtt-cafile", in(caFile),
                         "--mqtt-user", "ravor"};
        if (!password.isEmpty()) {
            QFile file(path("password.txt"));
            // The rows share this file name, so what an earlier row wrote has to go first.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Ends in a newline, as a file saved from an editor would; the monitor must leave it
            // out of the password to be let in.
            file.write(password.toUtf8() + "\n");
            file.close();
            args << "--mqtt-password-file" << file.fileName();
        }
        Monitor monitor;
        // An empty column leaves the variable unset; it is not passed as an empty value.
        monitor.start(dir.path(), args, environment.isEmpty() ? QMap<QString, QString>{} : QMap<QString, QString>{{"RAVOR_MQTT_PASSWORD", environment}});
        QVERIFY(monitor.process.state() == QProcess::Running);
        // Read once the program runs (before, it is still the test's).
        QByteArray commandLine;
        QVERIFY(QTest::qWaitFor([&] {
            QFile cmdline(QString("/proc/%1/cmdline").arg(monitor.process.processId()));
            commandLine = cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll() : QByteArray();
            return commandLine.contains("--mqtt-user");
        }, 10000));
        QVERIFY(!commandLine.contains(kPassword.toUtf8()));

        if (refusal.isEmpty()) {
            QVERIFY2(sub.waitFor(Is("secure/s/status", "online"), 30000), qPrintable(monitor.errors));
            QVERIFY(sub.waitFor(Is("secure/s/info"), 10000));
        } else {
            QVERIFY2(monitor.waitUntil([&] { return monitor.errors.contains(refusal); }), qPrintable(monitor.errors));
            // Measuring goes on without the broker.
            QVERIFY(monitor.waitUntil([&] { return monitor.last("s")["frames"].toInteger() > 10; }));
            // The subscriber's own probe lies under secure/ as well, so only the topics of the
            // sensor are ruled out.
            for (const BrokerMessage &m : sub.messages()) QVERIFY2(!m.topic.startsWith("secure/s/"), qPrintable(m.topic));
        }
        monitor.process.terminate();
        QVERIFY(monitor.process.waitForFinished(10000));
        // Being refused by the broker does not turn into a failure of the monitor: after SIGTERM
        // it exits with 0 in these rows too.
        QCOMPARE(monitor.process.exitCode(), 0);
    }

    // Refused before anything is opened or sent: exit 2 and one line, which
    // never repeats a password.
    void refusedCommandLines_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        const QString port = "/dev/ttyS0";
        // Gives a command line that is complete apart from the URL or the options added to it, so
        // that these are what gets refused.
        const auto publish = [&](const QString &url) { return QStringList{"--port", port, "--publish", url}; };
        QTest::newRow("no scheme") << publish("broker:1883/plant") << "mqtt://";
        QTest::newRow("another scheme") << publish("http://broker/plant") << "mqtt://";
        QTest::newRow("no host") << publish("mqtt:///plant") << "host";
        QTest::newRow("no prefix") << publish("mqtt://broker") << "prefix";
        QTest::newRow("empty prefix") << publish("mqtt://broker/") << "prefix";
        QTest::newRow("empty level") << publish("mqtt://broker/a//b") << "empty level";
        QTest::newRow("wildcard") << publish("mqtt://broker/plant/+") << "'+'";
        QTest::newRow("system topic") << publish("mqtt://broker/$SYS") << "'$'";
        QTest::newRow("port 0") << publish("mqtt://broker:0/plant") << "port 0";
        // 70000 is above 65535, the highest port there is, so the URL as a whole is invalid and
        // the answer names the expected form. Port 0 can be read as a number and has a message of
        // its own.
        QTest::newRow("port too big") << publish("mqtt://broker:70000/plant") << "mqtt://";
        QTest::newRow("password in the URL") << publish("mqtt://user:" + kPassword + "@broker/plant") << "--mqtt-user";
        // The option is tried with its value as a separate argument here and joined by an equals
        // sign in the next row, since both would put the password on the command line.
        QTest::newRow("--mqtt-password") << publish("mqtt://broker/plant") + QStringList{"--mqtt-user", "u", "--mqtt-password", kPassword}
                                         << "never taken on the command line";
        QTest::newRow("--mqtt-password=") << publish("mqtt://broker/plant") + QStringList{"--mqtt-password=" + kPassword}
                                          << "never taken on the command line";
        QTest::newRow("frames without publish") << QStringList{"--port", port, "--frames"} << "needs --publish";
        // The file named here exists on an ordinary Debian system, so the refusal must be about
        // using the option without TLS and not about a file that is missing.
        QTest::newRow("cafile without TLS") << publish("mqtt://broker/plant") + QStringList{"--mqtt-cafile", "/etc/hostname"}
                                            << "mqtts://";
        QTest::newRow("cafile missing") << publish("mqtts://broker/plant") + QStringList{"--mqtt-cafile", "/nonexistent/ca.pem"}
                                        << "cannot be read";
        QTest::newRow("password file missing")
            << publish("mqtt://broker/plant") + QStringList{"--mqtt-user", "u", "--mqtt-password-file", "/nonexistent/pw"}
            << "cannot be read";
        QTest::newRow("password file without user")
            << publish("mqtt://broker/plant") + QStringList{"--mqtt-password-file", "/etc/hostname"} << "needs --mqtt-user";
    }
    void refusedCommandLines() {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        Monitor monitor;
        monitor.start(dir.path(), args);
        QVERIFY(monitor.process.waitForFinished(10000));
        QCOMPARE(monitor.process.exitCode(), 2);
        monitor.read();
        // An unfinished line would be left in pending, so both have to be empty to show that
        // standard output stayed silent.
        QVERIFY(monitor.lines.isEmpty() && monitor.pending.isEmpty());
        QCOMPARE(monitor.errors.count('\n'), 1);
        QVERIFY2(monitor.errors.contains(says), qPrintable(monitor.errors));
        // Checked for each row, though it matters for those that carry the password: the message
        // may name the option but not quote its value.
        QVERIFY(!monitor.errors.contains(kPassword));
    }
};

// Makes a QCoreApplication and no GUI one, so the tests run without a display.
QTEST_GUILESS_MAIN(MonitorMqttTest)
#include "test_monitor_mqtt.moc"
