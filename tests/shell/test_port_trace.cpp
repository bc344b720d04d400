// The trace of the serial line (--trace): the form of its lines, the real
// program's start-up against the simulated sensor as the file shows it
// after a crash, and the polled answers (video blocks, firmware text), with
// the status texts between the frames.
#include "link/com232.h"
#include "link/firmware_info.h"
#include "link/frame_codec.h"
#include "link/trace_names.h"
#include "parameters/parameters.h"
#include "live/gui.h"
#include "platform/port_trace.h"
#include "shell/sensor_description.h"
#include "support/panel_fixture.h"
#include "support/sim_port.h"
#include "support/sim_process.h"
#include "support/status_texts.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace ravor;

namespace {
struct TraceLine {
    qint64 microseconds = -1;
    char direction = 0;
    int command = -1;  // -1: not a frame
    int sync = -1;
    QByteArray bytes;
    QString status;  // a status line's text; direction 0
};

// Parses a trace file; a line that does not parse fails the test with it.
QList<TraceLine> ReadTrace(const QString &path) {
    static const QRegularExpression form(
        R"(^(\d+)\.(\d{6}) ([<>])(?: cmd (\d+) sync 0x([0-9A-F]{4}))? len (\d+):((?: [0-9A-F]{2})+)$)");
    static const QRegularExpression statusForm(R"(^(\d+)\.(\d{6}) status (.*)$)");
    QList<TraceLine> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("cannot read %s", qPrintable(path));
        return lines;
    }
    const QByteArray text = file.readAll();
    if (!text.isEmpty() && !text.endsWith('\n')) qWarning("the trace ends inside a line");
    for (const QByteArray &raw : text.split('\n')) {
        if (raw.isEmpty()) continue;
        if (const QRegularExpressionMatch s = statusForm.match(QString::fromUtf8(raw)); s.hasMatch()) {
            TraceLine line;
            line.microseconds = s.captured(1).toLongLong() * 1000000 + s.captured(2).toLongLong();
            line.status = s.captured(3);
            lines << line;
            continue;
        }
        const QRegularExpressionMatch m = form.match(QString::fromLatin1(raw));
        if (!m.hasMatch()) {
            qWarning("unparsed trace line: %s", raw.constData());
            return {};
        }
        TraceLine line;
        line.microseconds = m.captured(1).toLongLong() * 1000000 + m.captured(2).toLongLong();
        line.direction = m.captured(3).at(0).toLatin1();
        if (!m.captured(4).isEmpty()) {
            line.command = m.captured(4).toInt();
            line.sync = m.captured(5).toInt(nullptr, 16);
        }
        line.bytes = QByteArray::fromHex(m.captured(7).toLatin1());
        if (line.bytes.size() != m.captured(6).toInt()) {
            qWarning("length and bytes differ: %s", raw.constData());
            return {};
        }
        lines << line;
    }
    return lines;
}

QByteArray Frame(quint16 sync, quint16 command) {
    QByteArray f(protocol::kFrameBytes, '\0');
    f[0] = char(sync >> 8), f[1] = char(sync & 0xFF), f[2] = char(command >> 8), f[3] = char(command & 0xFF);
    return f;
}

// The (direction, command or length) of each line, for comparing a whole
// trace at once: "> 5" is a request frame, "< 72 bytes" a block, "status
// Line Ok!" what the status box showed.
QStringList Shape(const QList<TraceLine> &lines) {
    QStringList shape;
    for (const TraceLine &l : lines)
        shape << (l.direction == 0 ? "status " + l.status
                  : l.command >= 0 ? QString("%1 %2").arg(l.direction).arg(l.command)
                                 : QString("%1 %2 bytes").arg(l.direction).arg(l.bytes.size()));
    return shape;
}
}  // namespace

class PortTraceTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // A frame is 36 bytes that start with a sync word of the link; its line
    // names the command and the sync word. Anything else is just bytes.
    void lineForm_data() {
        QTest::addColumn<qint64>("microseconds");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("line");  // its start when it ends in "..."
        const QString zeros = QString(" 00").repeated(32);
        QTest::newRow("request") << qint64(0) << true << Frame(0x0055, 5)
                                 << "0.000000 > cmd 5 sync 0x0055 len 36: 00 55 00 05" + zeros;
        QTest::newRow("answer") << qint64(12345678) << false << Frame(0x00AA, 10)
                                << "12.345678 < cmd 10 sync 0x00AA len 36: 00 AA 00 0A" + zeros;
        QTest::newRow("36 bytes, wrong sync") << qint64(1) << false << Frame(0xAA00, 5)
                                              << "0.000001 < len 36: AA 00 00 05" + zeros;
        QTest::newRow("35 bytes") << qint64(1000000) << false << Frame(0x00AA, 5).left(35)
                                  << "1.000000 < len 35: 00 AA 00 05" + zeros.left(31 * 3);
        QTest::newRow("video block") << qint64(999999) << false << QByteArray(128, '\x7F')
                                     << "0.999999 < len 128:" + QString(" 7F").repeated(128);
        QTest::newRow("bytes dropped") << qint64(5) << false << QByteArray("\xFF\x00\xA5", 3)
                                       << "0.000005 < len 3: FF 00 A5";
    }
    void lineForm() {
        QFETCH(qint64, microseconds);
        QFETCH(bool, sent);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, line);
        const std::string made = PortTraceLine(microseconds, sent ? TraceDirection::kSent : TraceDirection::kReceived,
                                               reinterpret_cast<const unsigned char *>(bytes.constData()),
                                               int(bytes.size()), DescribeTracedBlock);
        QCOMPARE(QString::fromStdString(made), line);
    }

    // The real program started with --trace against the simulated sensor,
    // and killed once it has learnt the sensor (as a crash would end it):
    // the file holds every request and answer of the start, once each, in
    // whole lines, as the sensor saw them.
    void startOfTheRealProgram() {
        SimProcess sim;
        QVERIFY(!sim.start({"--verbose", "--eeprom", dir.filePath("eeprom.dat")}).isEmpty());
        const QString tracePath = dir.filePath("start.trace");
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("RAVOR_PORTS", sim.path());
        program.setProcessEnvironment(env);
        program.start(qEnvironmentVariable("RAVOR_BIN_DIR") + "/vivozi-ravor", {"--trace", tracePath});
        QVERIFY(program.waitForStarted(5000));
        // The firmware text is the last answer of the start.
        const QString firmwareLine = QString(" len %1: ").arg(kFirmwareBytes);
        QVERIFY(QTest::qWaitFor([&] {
            QFile f(tracePath);
            return program.state() == QProcess::NotRunning ||
                   (f.open(QIODevice::ReadOnly) && f.readAll().contains(firmwareLine.toLatin1()));
        }, 20000));
        QVERIFY2(program.state() == QProcess::Running, program.readAllStandardError().constData());
        QTest::qWait(300);  // nothing more follows
        program.kill();
        QVERIFY(program.waitForFinished(5000));

        // Each status text stands where the user saw it, between the frames.
        const QList<TraceLine> lines = ReadTrace(tracePath);
        // A waiting text is shown once its request is out.
        const QStringList expected{"status InitVars", "> 5", "< 5", "status " + kEchoOk, "> 10", "< 10",
                                   "> 2", "status " + kGetWaiting, "< 2", "status " + kGetOk,
                                   "> 7", "status " + kFirmwareWaiting, "< 72 bytes"};
        // The firmware text ends it, shown by its step and again as the start ends.
        QVERIFY(lines.size() > 2);
        const QString firmwareShown = lines.last().status;
        QVERIFY(!firmwareShown.isEmpty());
        QCOMPARE(Shape(lines), expected + QStringList(2, "status " + firmwareShown));
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0) QVERIFY2(lines[i].microseconds > lines[i - 1].microseconds, qPrintable(QString::number(i)));
            if (lines[i].command < 0) continue;
            QCOMPARE(lines[i].sync, int(lines[i].direction == '>' ? protocol::kRequestSync : protocol::kAnswerSync));
            QCOMPARE(int(frame::CommandOf(reinterpret_cast<const unsigned char *>(lines[i].bytes.constData()))),
                     lines[i].command);
        }
        QVERIFY(lines[lines.size() - 3].bytes.startsWith(kSimFirmware.toLatin1()));
        // The requests are those the sensor received, in this order.
        sim.stop();
        const QByteArray log = sim.process().readAllStandardError();
        QList<int> received;
        for (const QByteArray &l : log.split('\n'))
            if (const int at = l.indexOf("rx command "); at >= 0) received << l.mid(at + 11).split(' ').first().toInt();
        QCOMPARE(received, (QList<int>{protocol::kEcho, protocol::kHardware, protocol::kReadRam, protocol::kFirmware}));
    }

    // Polled answers are traced once each, by the read that takes them,
    // with their length; notified frames alike. Once the trace stops,
    // nothing more is written.
    void polledAndNotifiedAnswers() {
        QVERIFY(LoadProgramPanels());
        SimProcess sim;
        QVERIFY(StartSimOnPort(sim, {"--unpaced"}, dir.filePath("eeprom-polled.dat")));
        const QString tracePath = dir.filePath("polled.trace");
        QString error;
        QVERIFY2(StartPortTrace(tracePath, &error, DescribeTracedBlock), qPrintable(error));
        {
            const PolledAnswers blocks64(128);
            ReadData64(0, 0, adcbuf, nullptr);
        }
        {
            const PolledAnswers blocks256(512);
            ReadData256(adcbuf, nullptr);
        }
        QCOMPARE(ShowFirmwareOutcome(GetVERSIONInfo(ShowStatusText)), kFirmwareBytes);
        const QString firmwareShown = StatusText();
        PushGET(RAM);
        QCOMPARE(StatusText(), kGetOk);
        StopPortTrace();
        const qint64 size = QFileInfo(tracePath).size();
        PushGET(RAM);
        QCOMPARE(QFileInfo(tracePath).size(), size);

        const QList<TraceLine> lines = ReadTrace(tracePath);
        const QStringList expected{"> 9", "< 128 bytes", "> 11", "< 512 bytes",
                                   "> 7", "status " + kFirmwareWaiting, "< 72 bytes", "status " + firmwareShown,
                                   "> 2", "status " + kGetWaiting, "< 2", "status " + kGetOk};
        QCOMPARE(Shape(lines), expected);
        CloseCom(com);
    }

    // A trace replaces an older file of the same name.
    void startReplacesTheFile() {
        const QString path = dir.filePath("old.trace");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older file\n");
        old.close();
        QString error;
        QVERIFY(StartPortTrace(path, &error, DescribeTracedBlock));
        StopPortTrace();
        QCOMPARE(QFileInfo(path).size(), 0);
    }
};

QTEST_MAIN(PortTraceTest)
#include "test_port_trace.moc"
