// The connect sequence the program runs after the link check (hardware
// description, RAM set, firmware text) against the simulated sensor, with
// its faults, and on a change of port.
#include "link/com232.h"
#include "live/gui.h"
#include "parameters/parameters.h"
#include "platform/observe.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "shell/sensor_description.h"
#include "shell/sensor_port.h"
#include "sim/eeprom_store.h"
#include "support/clock_probe.h"
#include "support/panel_fixture.h"
#include "support/sim_process.h"
#include "support/status_texts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace ravor;

namespace {
// A text sent as plain bytes but taken one character a big-endian word.
QString LowBytesOfWords(const QString &text) {
    QString out;
    const QByteArray bytes = text.toLatin1() + '\0';
    for (qsizetype i = 1; i < bytes.size() && bytes[i] != '\0'; i += 2) out += QChar(bytes[i]);
    return out;
}

// Settled while the last request written is one the simulated sensor, run
// with these options, leaves unanswered (--mute).
std::function<bool()> LastRequestMuted(const QStringList &options) {
    const int at = int(options.indexOf("--mute"));
    if (at < 0 || at + 1 >= options.size()) return [] { return false; };
    QList<int> muted;
    for (const QString &code : options[at + 1].split(',')) muted << code.toInt();
    return [muted] { return muted.contains(order); };
}

QList<int> LoggedCommands(const QByteArray &log) {
    QList<int> commands;
    for (const QByteArray &line : log.split('\n')) {
        const int at = line.indexOf("rx command ");
        if (at >= 0) commands << line.mid(at + 11).split(' ').value(0).toInt();
    }
    return commands;
}
}  // namespace

class ConnectSequenceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(ShowProgramPanels());
        protocol::ParameterSet words = protocol::kFactoryParameters;
        words[protocol::kSetpoint] = 345;
        QFile file(state.filePath("eeprom.dat"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const std::string image = sim::EncodeEeprom(words);
        file.write(image.data(), static_cast<qint64>(image.size()));
    }

    void init() { InitVars(); }

    void cleanup() {
        SetTimerSource({});
        CloseCom(1);
        CloseCom(2);
        LineChanged();
    }

    // After the link check: hardware, RAM set, firmware text; a failing
    // step says so and the next one runs all the same.
    void connectSequence_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("passes");  // szStatus on the way, in order
        QTest::addColumn<QString>("status");      // at the end
        QTest::addColumn<QList<int>>("requests");
        QTest::addColumn<int>("setpoint");        // on the panel at the end
        const QList<int> all = {5, 10, 2, 7};
        QTest::newRow("all good") << QStringList() << QStringList{kEchoOk, kGetOk} << kSimFirmware << all << 345;
        // Without the hardware answer the board type stays 0, the word form.
        QTest::newRow("no hardware answer, board 0") << QStringList{"--mute", "10", "--board", "0"}
                                                     << QStringList{kEchoOk, kHardwareError, kGetOk} << kSimFirmware << all << 345;
        QTest::newRow("no hardware answer, board 100: the text read as words")
            << QStringList{"--mute", "10", "--board", "100"} << QStringList{kEchoOk, kHardwareError, kGetOk}
            << LowBytesOfWords(kSimFirmware) << all << 345;
        QTest::newRow("hardware answer with command word 9") << QStringList{"--hw-command", "9"}
                                                             << QStringList{kEchoOk, kHardwareError, kGetOk} << kSimFirmware
                                                             << all << 345;
        QTest::newRow("no RAM answer") << QStringList{"--mute", "2"} << QStringList{kEchoOk, kTimeout}
                                       << kSimFirmware << all << 123;
        QTest::newRow("no firmware answer") << QStringList{"--mute", "7"} << QStringList{kEchoOk, kGetOk} << kFirmwareError
                                            << all << 345;
        QTest::newRow("firmware answer of 40 bytes") << QStringList{"--firmware-length", "40"}
                                                     << QStringList{kEchoOk, kGetOk} << kFirmwareError << all << 345;
        QTest::newRow("board 0: firmware in words") << QStringList{"--board", "0"} << QStringList{kEchoOk, kGetOk}
                                                    << kSimFirmware << all << 345;
        QTest::newRow("no echo") << QStringList{"--mute", "5"} << QStringList() << kTimeout << QList<int>{5}
                                 << 123;
    }
    void connectSequence() {
        QFETCH(QStringList, options);
        QFETCH(QStringList, passes);
        QFETCH(QString, status);
        QFETCH(QList<int>, requests);
        QFETCH(int, setpoint);
        SimProcess sim;
        const QString device = sim.start(options << "--verbose" << "--eeprom" << state.filePath("eeprom.dat"));
        QVERIFY(!device.isEmpty());
        UsePorts({device});
        com = 1;
        tVal = 123;  // what the panel shows when the RAM set does not come
        SetCtrlVal(pHandle, PANEL_NEDITTeach, tVal);
        QStringList held;
        {
            ClockProbe probe;
            probe.clock = SkipOnceSettled(LastRequestMuted(options));
            InitRS232(com);
            held = probe.held;
        }
        QVERIFY2(InOrder(held, passes), qPrintable(held.join(" | ")));
        QCOMPARE(StatusText(), status);
        QCOMPARE(QString::fromLatin1(szStatus), status);
        unsigned short shown = 0;
        GetCtrlVal(pHandle, PANEL_NEDITTeach, &shown);
        QCOMPARE(int(shown), setpoint);
        // The sensor logs a request once it has taken it whole: a time-out
        // on the test's clock can end the sequence before the last request
        // has crossed the line.
        QByteArray log;
        QTRY_VERIFY_WITH_TIMEOUT(
            (log += sim.process().readAllStandardError()).count("rx command ") >= requests.size(), 3000);
        sim.stop();
        log += sim.process().readAllStandardError();
        QCOMPARE(LoggedCommands(log), requests);
    }

    // The sequence reads the RAM set whatever target the radio buttons show.
    void portChangeReadsRamWhateverTheButtonsShow() {
        SimProcess sim;
        const QString device = sim.start({"--verbose", "--eeprom", state.filePath("eeprom.dat")});
        QVERIFY(!device.isEmpty());
        UsePorts({"/nonexistent/tty", device});
        SetCtrlVal(pHandle, PANEL_DropDCom, 1);
        SetCtrlVal(pHandle, PANEL_RBTEeprom, 1);
        CC_RBTEeprom(pHandle, PANEL_RBTEeprom, EVENT_VAL_CHANGED, nullptr, 0, 0);
        QCOMPARE(target, EEPROM);

        SetCtrlVal(pHandle, PANEL_DropDCom, 2);
        CC_DropDCom(pHandle, PANEL_DropDCom, EVENT_COMMIT, nullptr, 0, 0);
        QCOMPARE(com, 2);
        QCOMPARE(StatusText(), kSimFirmware);
        QCOMPARE(target, RAM);
        int eepromOn = -1, ramOn = -1;
        GetCtrlVal(pHandle, PANEL_RBTEeprom, &eepromOn);
        GetCtrlVal(pHandle, PANEL_RBTRam, &ramOn);
        QCOMPARE(eepromOn, 1);
        QCOMPARE(ramOn, 0);
        sim.stop();
        QCOMPARE(LoggedCommands(sim.process().readAllStandardError()), (QList<int>{5, 10, 2, 7}));

        SetCtrlVal(pHandle, PANEL_DropDCom, 1);
        SetCtrlVal(pHandle, PANEL_RBTRam, 1);
        SetCtrlVal(pHandle, PANEL_RBTEeprom, 0);
    }

private:
    QTemporaryDir state;
};

QTEST_MAIN(ConnectSequenceTest)
#include "test_connect_sequence.moc"
