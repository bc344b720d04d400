// The commands without a window (info, get, send, record, stats), end to
// end: the real program, started with no display at all, against simulated
// sensors on pseudo-terminals. Port 1 is a working sensor, port 2 a device
// that does not exist, port 3 a sensor that never answers.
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

#include <cmath>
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

// A recording's header and lines: time, seconds, then Ledge, Redge, Mvalue,
// umValue, tVal, tTol and the seven words no figure uses.
QByteArray Recording(const QList<QByteArray> &lines) {
    QByteArray csv = QByteArray::fromStdString(ravor::RecordHeader());
    for (const QByteArray &line : lines) csv += line + "\n";
    return csv;
}
QByteArray Line(const QByteArray &values) { return "2025-03-07T14:05:09.042+01:00,0.120," + values + ",2,0,0,0,0,0,0"; }

// Four frames against 500 ± 5, the third (508) outside. By hand: measured
// 500, 502, 508, 498: mean 502, squares about it 4 + 0 + 36 + 16 = 56, so
// sigma = sqrt(56 / 3); micrometres 15000, 15060, 15240, 14940: mean 15060,
// sigma sqrt(50400 / 3); left edges 400, 402, 398, 400: sigma sqrt(8 / 3);
// right edges 600, 604, 606, 598: mean 602, sigma sqrt(40 / 3).
const QByteArray kFourFrames = Recording({Line("400,600,500,15000,500,5"), Line("402,604,502,15060,500,5"),
                                          Line("398,606,508,15240,500,5"), Line("400,598,498,14940,500,5")});

// The cells of the padded row that starts with `name`.
QStringList PaddedRow(const QString &out, const QString &name) {
    for (const QString &line : out.split('\n'))
        if (line.startsWith(name + "  ")) return line.split(QRegularExpression("\\s{2,}"));
    return {};
}

void CheckSeries(const QJsonObject &s, int n, double mean, double sigma, int min, int max) {
    QCOMPARE(s["n"].toInt(), n);
    QVERIFY(std::abs(s["mean"].toDouble() - mean) < 1e-9);
    QVERIFY(std::abs(s["stddev"].toDouble() - sigma) < 1e-9);
    QCOMPARE(s["min"].toInt(), min);
    QCOMPARE(s["max"].toInt(), max);
    QCOMPARE(s["range"].toInt(), max - min);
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

        // Its figures are those of the frames written: stats on the file agrees to the last digit.
        QCOMPARE(port["statistics"].toObject()["frames"].toInt(), frames);
        const Finished stats = Run({"stats", dir.filePath("rec-1.csv"), "--json"});
        QCOMPARE(stats.exitCode, 0);
        QCOMPARE(JsonLines(stats.out).value(0)["statistics"].toObject(), port["statistics"].toObject());
    }

    // On a list the ports are recorded at once: the two files' times
    // overlap; a port that never answers fails at its step meanwhile, and a
    // port given twice is refused before anything starts.
    void recordOnAListAtOnce() {
        SimProcess second;
        const QString secondDevice = second.start({"--eeprom", dir.filePath("second.dat")});
        QVERIFY(!secondDevice.isEmpty());
        const Finished run = Run({"record", "-o", dir.filePath("many-%p.csv"), "--seconds", "1.5", "--port",
                                  sensorDevice + "," + secondDevice + ",3", "--json"});
        QCOMPARE(run.exitCode, 1);
        const QList<QJsonObject> ports = JsonLines(run.out);
        QCOMPARE(ports.size(), 3);
        QCOMPARE(ports[2]["step"].toString(), "link check");
        QCOMPARE(ports[2]["reason"].toString(), "Timeout-RS-232...");
        QList<QList<QByteArray>> times;  // each file's first and last wall time
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(ports[i]["ok"].toBool(), true);
            const QString file = ports[i]["file"].toString();
            int frames = 0;
            CheckWholeRecording(ReadAll(file), &frames);
            QCOMPARE(ports[i]["frames"].toInt(), frames);
            QVERIFY(frames >= 2);
            const QList<QByteArray> lines = ReadAll(file).trimmed().split('\n');
            times << QList<QByteArray>{lines[1].split(',').first(), lines.last().split(',').first()};
        }
        // ISO 8601 times of one zone compare as text.
        QVERIFY2(times[0][0] < times[1][1] && times[1][0] < times[0][1],
                 qPrintable(QString("%1..%2 and %3..%4").arg(times[0][0], times[0][1], times[1][0], times[1][1])));

        const Finished twice = Run({"record", "-o", dir.filePath("twice-%p.csv"), "--seconds", "1", "--port", "1,1"});
        QCOMPARE(twice.exitCode, 2);
        QVERIFY2(twice.err.contains("given twice"), qPrintable(twice.err));
    }

    // Without --json the figures follow the port's result line.
    void recordPrintsItsFigures() {
        const QString csv = dir.filePath("rec-text.csv");
        const Finished run = Run({"record", "-o", csv, "--seconds", "0.5"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.startsWith("port 1: ok: "), qPrintable(run.out));
        int frames = 0;
        CheckWholeRecording(ReadAll(csv), &frames);
        QCOMPARE(PaddedRow(run.out, "Measured value [pixel]").value(1), QString::number(frames));
        QVERIFY2(!PaddedRow(run.out, "Cpk").isEmpty(), qPrintable(run.out));
    }

    // The figures of a small recording against those worked out by hand,
    // as JSON and as the padded tables; a recording without frames gives
    // dashes and says why.
    void statsOfASmallRecording() {
        const QString csv = dir.filePath("four.csv");
        QVERIFY(WriteWholeFile(csv, kFourFrames) == WholeFileResult::Written);
        Finished run = Run({"stats", csv, "--json"});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject figures = JsonLines(run.out).value(0)["statistics"].toObject();
        QCOMPARE(figures["frames"].toInt(), 4);
        CheckSeries(figures["measuredPixels"].toObject(), 4, 502, std::sqrt(56.0 / 3), 498, 508);
        CheckSeries(figures["measuredMicrometres"].toObject(), 4, 15060, std::sqrt(50400.0 / 3), 14940, 15240);
        CheckSeries(figures["leftEdge"].toObject(), 4, 400, std::sqrt(8.0 / 3), 398, 402);
        CheckSeries(figures["rightEdge"].toObject(), 4, 602, std::sqrt(40.0 / 3), 598, 606);
        QCOMPARE(figures["outOfTolerance"].toInt(), 1);
        QCOMPARE(figures["outOfToleranceShare"].toDouble(), 0.25);
        QCOMPARE(figures["setpoint"].toInt(), 500);
        QCOMPARE(figures["tolerance"].toInt(), 5);
        const double sigma = std::sqrt(56.0 / 3);
        QVERIFY(std::abs(figures["cp"].toDouble() - 10 / (6 * sigma)) < 1e-12);    // 0.386
        QVERIFY(std::abs(figures["cpk"].toDouble() - 3 / (3 * sigma)) < 1e-12);    // (505 - 502) / 3 sigma = 0.231
        QCOMPARE(figures["capabilityMissing"].toString(), "");

        run = Run({"stats", csv});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.startsWith(csv + ": 4 frames\n"));
        QCOMPARE(PaddedRow(run.out, "Measured value [pixel]"), (QStringList{"Measured value [pixel]", "4", "502.000", "4.320", "498", "508", "10"}));
        QCOMPARE(PaddedRow(run.out, QString::fromUtf8("Measured value [µm]")).mid(1),
                 (QStringList{"4", "15060.000", "129.615", "14940", "15240", "300"}));
        QCOMPARE(PaddedRow(run.out, "Out of tolerance [%]"), (QStringList{"Out of tolerance [%]", "25.00"}));
        QCOMPARE(PaddedRow(run.out, "Cp"), (QStringList{"Cp", "0.39", "over 4 frames"}));
        QCOMPARE(PaddedRow(run.out, "Cpk"), (QStringList{"Cpk", "0.23", "over 4 frames"}));

        const QString empty = dir.filePath("no-frames.csv");
        QVERIFY(WriteWholeFile(empty, Recording({})) == WholeFileResult::Written);
        run = Run({"stats", empty});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(PaddedRow(run.out, "Cpk"), (QStringList{"Cpk", QString::fromUtf8("–"), "fewer than two frames"}));
        QCOMPARE(PaddedRow(run.out, "Left edge [pixel]").value(2), QString::fromUtf8("–"));
        run = Run({"stats", empty, "--json"});
        QCOMPARE(JsonLines(run.out).value(0)["statistics"].toObject()["cp"], QJsonValue(QJsonValue::Null));
    }

    // A file that is not a recording: one line on stderr naming the line and
    // why, exit 1, no figures.
    void statsRefusesBadFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        const QByteArray good = Line("400,600,500,15000,500,5");
        QTest::newRow("empty") << QByteArray() << "line 1: the file is empty";
        QTest::newRow("other header") << QByteArray("time,seconds,Mvalue\n") + good + "\n" << "line 1: the header is not a recording's";
        QTest::newRow("cut at the end") << Recording({good}) + good.left(40) << "line 3: the line is cut: it has no line end";
        QTest::newRow("cut, then more") << Recording({good, good.left(40), good}) << "line 3: the line is cut: 4 of 15 columns";
        QTest::newRow("a column more") << Recording({good + ",7"}) << "line 2: the line has more than 15 columns";
        QTest::newRow("empty line") << Recording({good, ""}) << "line 3: the line is empty";
        QTest::newRow("garbled number") << Recording({Line("400,600,5x0,15000,500,5")})
                                        << "line 2: Mvalue [pixel] is \"5x0\", not a whole number";
        QTest::newRow("negative") << Recording({Line("-4,600,500,15000,500,5")}) << "line 2: Ledge [pixel] is \"-4\", not a whole number";
        QTest::newRow("above a word") << Recording({good, Line("400,600,65536,15000,500,5")})
                                      << "line 3: Mvalue [pixel] is \"65536\", more than it holds (65535)";
        QTest::newRow("above 32 bits") << Recording({Line("400,600,500,4294967296,500,5")})
                                       << QString::fromUtf8("line 2: umValue [µm] is \"4294967296\", more than it holds (4294967295)");
        QTest::newRow("far above") << Recording({Line("400,600,500,15000,99999999999999999999999,5")})
                                   << "line 2: tVal [pixel] is \"99999999999999999999999\", more than it holds (65535)";
        QTest::newRow("garbled time") << Recording({"2025-03-07 14:05:09,0.120,400,600,500,15000,500,5,2,0,0,0,0,0,0"})
                                      << "line 2: the time \"2025-03-07 14:05:09\" is not a time";
        QTest::newRow("garbled seconds") << Recording({"2025-03-07T14:05:09.042+01:00,nan,400,600,500,15000,500,5,2,0,0,0,0,0,0"})
                                         << "line 2: the seconds \"nan\" are not a number of seconds";
        QTest::newRow("binary") << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10) << "line 1: the header is not a recording's";
    }
    void statsRefusesBadFiles() {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        const QString csv = dir.filePath("bad.csv");
        QVERIFY(WriteWholeFile(csv, content) == WholeFileResult::Written);
        for (const char *json : {"", "--json"}) {
            const Finished run = Run(*json ? QStringList{"stats", csv, json} : QStringList{"stats", csv});
            QCOMPARE(run.exitCode, 1);
            QVERIFY(run.out.isEmpty());
            QVERIFY2(run.err.startsWith("vivozi-ravor: " + csv + ": " + error) && run.err.count('\n') == 1,
                     qPrintable(run.err));
        }
        const Finished missing = Run({"stats", dir.filePath("none.csv")});
        QCOMPARE(missing.exitCode, 1);
        QCOMPARE(missing.err, "vivozi-ravor: " + dir.filePath("none.csv") + ": No such file or directory\n");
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
        QTest::newRow("stats without file") << QStringList{"stats"} << "stats needs the recording to read";
        QTest::newRow("stats on a port") << QStringList{"stats", "r.csv", "--port", "1"} << "Unknown option 'port'";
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
