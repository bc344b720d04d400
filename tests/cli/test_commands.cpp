// The commands without a window (info, get, send, record), end to end: the
// real program, started with no display at all, against simulated sensors
// on pseudo-terminals. Port 1 is a working sensor, port 2 a device that
// does not exist, port 3 a sensor that never answers.
#include "link/protocol.h"
#include "live/record_line.h"
#include "platform/file_io.h"
#include "platform/whole_file.h"
#include "support/ser2net_process.h"
#include "support/sim_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {
QString Program() { return qEnvironmentVariable("RAVOR_BIN_DIR") + "/vivozi-ravor"; }

struct Finished {
    int exitCode = -1;
    QString out, err;
};

QList<QJsonObject> JsonLines(const QString &out) {
    QList<QJsonObject> objects;
    for (const QString &line : out.split('\n', Qt::SkipEmptyParts)) objects << QJsonDocument::fromJson(line.toUtf8()).object();
    return objects;
}

QString SetText(const protocol::ParameterSet &words) {
    QString text;
    for (std::uint16_t word : words) text += QString::number(word) + "\n";
    return text;
}

// The words of a parameter file or of a text in its format; empty when it
// holds no set.
QList<unsigned> SetOf(const QByteArray &text) {
    unsigned numbers[protocol::kDataWords];
    if (TextToArray(text.constData(), static_cast<std::size_t>(text.size()), numbers, protocol::kDataWords) < 0) return {};
    return QList<unsigned>(numbers, numbers + protocol::kDataWords);
}

QList<unsigned> SetOf(const protocol::ParameterSet &words) { return QList<unsigned>(words.begin(), words.end()); }

QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A recording is whole when every line ends, the first is the header and
// every other carries the time, the seconds and the thirteen live values.
void CheckWholeRecording(const QByteArray &csv, int *frames) {
    QVERIFY(csv.endsWith('\n'));
    const QList<QByteArray> lines = csv.chopped(1).split('\n');
    QCOMPARE(lines.first() + "\n", QByteArray::fromStdString(ravor::RecordHeader()));
    for (const QByteArray &line : lines.mid(1)) QCOMPARE(line.count(',') + 1, 2 + protocol::kRunFrameWords - 1);
    *frames = static_cast<int>(lines.size()) - 1;
}
}  // namespace

class CommandsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    SimProcess sensor, muteSensor;
    QString sensorDevice, muteDevice;

    // The program with only PATH, HOME and the ports in its environment:
    // no display, no Qt platform.
    QProcessEnvironment Environment(const QString &ports) const {
        QProcessEnvironment env;
        env.insert("PATH", qEnvironmentVariable("PATH"));
        env.insert("HOME", dir.path());
        env.insert("RAVOR_PORTS", ports);
        return env;
    }
    QString Ports() const { return sensorDevice + ":/dev/ravor-no-such-device:" + muteDevice; }

    Finished Run(const QStringList &args, const QString &ports = {}) {
        QProcess program;
        program.setProcessEnvironment(Environment(ports.isEmpty() ? Ports() : ports));
        program.setWorkingDirectory(dir.path());
        program.start(Program(), args);
        program.waitForFinished(60000);
        return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
                QString::fromUtf8(program.readAllStandardOutput()), QString::fromUtf8(program.readAllStandardError())};
    }

    // The requests the working sensor logged since the last call, once its
    // log has been quiet for a moment.
    int RequestsLogged() {
        QProcess &log = sensor.process();
        int requests = static_cast<int>(log.readAllStandardError().count("rx command"));
        while (log.waitForReadyRead(300)) requests += static_cast<int>(log.readAllStandardError().count("rx command"));
        return requests;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        sensorDevice = sensor.start({"--verbose", "--eeprom", dir.filePath("eeprom.dat")});
        muteDevice = muteSensor.start({"--mute", "all", "--eeprom", dir.filePath("mute-eeprom.dat")});
        QVERIFY(!sensorDevice.isEmpty() && !muteDevice.isEmpty());
        sensor.process().setReadChannel(QProcess::StandardError);  // its log
    }

    // One object a port, each failure naming its step and the status text;
    // the summary on stderr; exit 1 as one port failed. The trace shows the
    // conversation and the status texts.
    void infoOnAListWithDeadPorts() {
        const QString trace = dir.filePath("info-trace.txt");
        const Finished run = Run({"info", "--port", "1,2,3", "--json", "--trace", trace});
        QCOMPARE(run.exitCode, 1);
        const QList<QJsonObject> ports = JsonLines(run.out);
        QCOMPARE(ports.size(), 3);

        const QJsonObject &sensor = ports[0];
        QCOMPARE(sensor["port"].toString(), "1");
        QCOMPARE(sensor["device"].toString(), sensorDevice);
        QCOMPARE(sensor["ok"].toBool(), true);
        QCOMPARE(sensor["board"].toInt(), 100);
        QCOMPARE(sensor["ccd"].toInt(), 1);
        QCOMPARE(sensor["pixels"].toInt(), 1024);
        QCOMPARE(sensor["resolution"].toInt(), 30);
        QCOMPARE(sensor["description"].toArray(),
                 QJsonArray({QString::fromUtf8("CCD-ZUVODO:1024 pixel; 3.0µm res.;"), "opt.-lense, 3.0mm working range"}));
        QCOMPARE(sensor["firmware"].toString(), kSimFirmware);

        QCOMPARE(ports[1]["ok"].toBool(), false);
        QCOMPARE(ports[1]["step"].toString(), "port");
        QCOMPARE(ports[1]["reason"].toString(), "No serial port found");
        QCOMPARE(ports[2]["step"].toString(), "link check");
        QCOMPARE(ports[2]["reason"].toString(), "Timeout-RS-232...");
        QVERIFY2(run.err.contains("3 ports: 1 done, 2 failed"), qPrintable(run.err));

        const QByteArray traced = ReadAll(trace);
        QVERIFY(traced.contains(" cmd 10 sync 0x00AA len 36"));
        QVERIFY(traced.contains("status " + kSimFirmware.toUtf8()));
    }

    // The same as lines a person reads, on stdout.
    void infoAsLines() {
        const Finished run = Run({"info", "--port", "1,2,3"});
        QCOMPARE(run.exitCode, 1);
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines[0].startsWith("port 1: ok: board 100, CCD 1 (1024 pixels, resolution 30): CCD-ZUVODO:1024"),
                 qPrintable(lines[0]));
        QVERIFY(lines[0].endsWith("firmware \"" + kSimFirmware + "\""));
        QCOMPARE(lines[1], "port 2: failed at port: No serial port found");
        QCOMPARE(lines[2], "port 3: failed at link check: Timeout-RS-232...");
        QCOMPARE(lines[3], "3 ports: 1 done, 2 failed");
    }

    // Send writes, reads back from the same store and compares; get gives
    // the set in the parameter-file format, to a file per port or to stdout.
    // EEPROM and RAM are apart: writing one leaves the other.
    void sendAndGetRoundTrip() {
        protocol::ParameterSet set = protocol::kFactoryParameters;
        set[protocol::kSetpoint] = 600;
        set[protocol::kTolerance] = 50;
        const QString setFile = dir.filePath("line-a.dat");
        QVERIFY(WriteWholeFile(setFile, SetText(set).toLatin1()) == WholeFileResult::Written);

        Finished run = Run({"send", "--to", "eeprom", setFile});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QString("port 1: ok: EEPROM holds the set of %1 (16 words read back alike)\n").arg(setFile));

        run = Run({"get", "--from", "eeprom", "--port", "1,2", "-o", dir.filePath("backup-%p.dat")});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(SetOf(ReadAll(dir.filePath("backup-1.dat"))), SetOf(set));
        QVERIFY(!QFile::exists(dir.filePath("backup-2.dat")));

        run = Run({"get", "--from", "RAM"});  // as the window names it
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(SetOf(run.out.toLatin1()), SetOf(protocol::kFactoryParameters));
        QCOMPARE(run.err, "port 1: ok: RAM set read\n");

        QCOMPARE(Run({"send", "--to", "ram", setFile}).exitCode, 0);
        run = Run({"get", "--from", "ram", "--json"});
        QCOMPARE(run.exitCode, 0);
        QJsonArray words;
        for (std::uint16_t word : set) words.append(word);
        QCOMPARE(JsonLines(run.out).value(0)["words"].toArray(), words);
    }

    // A sensor that takes the frame but keeps its own set: send must not
    // say done, and names the words that differ.
    void sendToASensorThatKeepsItsSet() {
        SimProcess keeping;
        const QString device = keeping.start({"--keep-set", "--eeprom", dir.filePath("keeping.dat")});
        QVERIFY(!device.isEmpty());
        protocol::ParameterSet set = protocol::kFactoryParameters;
        set[protocol::kSetpoint] = 600;
        const QString setFile = dir.filePath("line-b.dat");
        QVERIFY(WriteWholeFile(setFile, SetText(set).toLatin1()) == WholeFileResult::Written);

        const Finished run = Run({"send", "--to", "ram", setFile, "--json"}, device);
        QCOMPARE(run.exitCode, 1);
        const QJsonObject port = JsonLines(run.out).value(0);
        QCOMPARE(port["step"].toString(), "compare");
        QCOMPARE(port["differing"].toArray(), QJsonArray({protocol::kSetpoint}));
        QCOMPARE(port["reason"].toString(), QString("the RAM set read back differs: word 8 sent 600, read %1")
                                                .arg(protocol::kFactoryParameters[protocol::kSetpoint]));
    }

    // Every run frame a whole line of the Record CSV, as many lines as the
    // JSON says frames, for no less than the seconds asked for.
    void recordForSomeSeconds() {
        const Finished run = Run({"record", "-o", dir.filePath("rec-%p.csv"), "--seconds", "1.5", "--json"});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject port = JsonLines(run.out).value(0);
        QCOMPARE(port["ok"].toBool(), true);
        int frames = 0;
        CheckWholeRecording(ReadAll(dir.filePath("rec-1.csv")), &frames);
        QCOMPARE(port["frames"].toInt(), frames);
        QVERIFY2(port["seconds"].toDouble() >= 1.5, qPrintable(QString::number(port["seconds"].toDouble())));
        QVERIFY2(frames >= 10, qPrintable(QString::number(frames)));  // 40 at the line rate
    }

    // Ctrl+C ends a recording with whole lines, closes the port (the next
    // command opens it at once) and exits 130.
    void ctrlCEndsARecordingWhole() {
        const QString csv = dir.filePath("interrupted.csv");
        QProcess program;
        program.setProcessEnvironment(Environment(Ports()));
        program.start(Program(), {"record", "-o", csv, "--seconds", "60"});
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(ReadAll(csv).count('\n') >= 4, 10000);
        ::kill(static_cast<pid_t>(program.processId()), SIGINT);
        QVERIFY(program.waitForFinished(5000));
        QCOMPARE(program.exitCode(), 130);
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        QVERIFY2(out.startsWith("port 1: interrupted: ") && out.contains("1 port: 0 done, 0 failed, interrupted"),
                 qPrintable(out));
        int frames = 0;
        CheckWholeRecording(ReadAll(csv), &frames);
        QVERIFY(frames >= 3);
        QCOMPARE(Run({"info"}).exitCode, 0);
    }

    // A wrong command line ends with exit 2 and one line on stderr before
    // anything reaches a sensor.
    void badCommandLines_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::newRow("get without store") << QStringList{"get"} << "get needs --from ram or --from eeprom";
        QTest::newRow("unknown store") << QStringList{"send", "--to", "flash", "x.dat"} << "send needs --to ram or --to eeprom";
        QTest::newRow("send without file") << QStringList{"send", "--to", "ram"} << "send needs the parameter file";
        QTest::newRow("missing file") << QStringList{"send", "--to", "ram", "none.dat"} << "none.dat: the file cannot be opened";
        QTest::newRow("record without seconds") << QStringList{"record", "-o", "r.csv"} << "record needs --seconds S";
        QTest::newRow("record, seconds nan") << QStringList{"record", "-o", "r.csv", "--seconds", "nan"} << "record needs --seconds S";
        QTest::newRow("record, seconds 0") << QStringList{"record", "-o", "r.csv", "--seconds", "0"} << "record needs --seconds S";
        QTest::newRow("record without file") << QStringList{"record", "--seconds", "1"} << "record needs -o FILE.csv";
        QTest::newRow("two ports, one file") << QStringList{"record", "-o", "r.csv", "--seconds", "1", "--port", "1,3"}
                                             << "-o needs %p";
        QTest::newRow("two ports to stdout") << QStringList{"get", "--from", "ram", "--port", "1,3"} << "needs -o FILE with %p";
        QTest::newRow("port 0") << QStringList{"info", "--port", "0"} << "0: port numbers run from 1 to 1000";
        QTest::newRow("no port name") << QStringList{"info", "--port", "1,sensor"} << "sensor: not a port number";
        QTest::newRow("remote port without its port") << QStringList{"info", "--port", "socket://127.0.0.1"} << "socket://127.0.0.1";
        QTest::newRow("empty port") << QStringList{"info", "--port", "1,,3"} << "--port names an empty port";
        QTest::newRow("option of another command") << QStringList{"info", "--from", "ram"} << "Unknown option 'from'";
        QTest::newRow("stray argument") << QStringList{"info", "now"} << "unexpected argument 'now'";
        QTest::newRow("port twice") << QStringList{"info", "--port", "1", "--port", "3"} << "--port given more than once";
    }
    void badCommandLines() {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        RequestsLogged();
        const Finished run = Run(args);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.startsWith("vivozi-ravor: ") && run.err.contains(error) && run.err.count('\n') == 1,
                 qPrintable(run.err));
        QCOMPARE(RequestsLogged(), 0);
    }

    // Sensors behind a serial device server, named by URL in the list: raw
    // TCP and RFC 2217 (whose line starts at 9600 baud until the program
    // sets it); the backup of each goes to a file named after its URL.
    void commandsThroughASerialDeviceServer() {
        SimProcess remote;
        const QString device = remote.start({"--eeprom", dir.filePath("remote-eeprom.dat")});
        QVERIFY(!device.isEmpty());
        Ser2netProcess raw, telnet;
        const QString rawStarted = raw.start(device, Ser2netProcess::Accepter::kRaw);
        QVERIFY2(rawStarted.isEmpty(), qPrintable(rawStarted));
        const QString telnetStarted = telnet.start(device, Ser2netProcess::Accepter::kRfc2217, 9600);
        QVERIFY2(telnetStarted.isEmpty(), qPrintable(telnetStarted));
        const QString list = raw.url() + "," + telnet.url();

        Finished run = Run({"info", "--port", list, "--json"});
        QCOMPARE(run.exitCode, 0);
        const QList<QJsonObject> ports = JsonLines(run.out);
        QCOMPARE(ports.size(), 2);
        for (const QJsonObject &port : ports) QCOMPARE(port["firmware"].toString(), kSimFirmware);
        QCOMPARE(ports[1]["port"].toString(), telnet.url());

        run = Run({"get", "--from", "eeprom", "--port", list, "-o", dir.filePath("remote-%p.dat")});
        QCOMPARE(run.exitCode, 0);
        const QString rawFile = dir.filePath(QString("remote-socket___127.0.0.1_%1.dat").arg(raw.port()));
        QCOMPARE(SetOf(ReadAll(rawFile)), SetOf(protocol::kFactoryParameters));
        QVERIFY2(run.out.contains(rawFile), qPrintable(run.out));
    }

    // A word a parameter file may hold but the sensor cannot: refused
    // before sending, not cut.
    void sendRefusesANumberAboveAWord() {
        protocol::ParameterSet set = protocol::kFactoryParameters;
        QString text = SetText(set);
        text.replace(text.indexOf("512"), 3, "70000");
        const QString setFile = dir.filePath("too-large.dat");
        QVERIFY(WriteWholeFile(setFile, text.toLatin1()) == WholeFileResult::Written);
        const Finished run = Run({"send", "--to", "ram", setFile});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains("is 70000, more than a parameter word holds (65535)"), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(CommandsTest)
#include "test_commands.moc"
