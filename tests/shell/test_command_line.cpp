// The command line: what the real program prints and ends with for each
// command line (without a display), and --port choosing the port opened at
// start.
#include "link/com232.h"
#include "platform/observe.h"
#include "platform/userint.h"
#include "program_info.h"
#include "support/panel_fixture.h"
#include "support/pty_peer.h"
#include "support/sim_process.h"
#include "support/status_texts.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace ravor;

namespace {
QString Program() { return qEnvironmentVariable("RAVOR_BIN_DIR") + "/vivozi-ravor"; }

// Closes the main panel once it is shown, noting the status text and the
// COM-port selector's value then.
void CloseMainPanelWhenShown(QString *statusSeen, int *selectorSeen) {
    QTimer::singleShot(20, [=] {
        QWidget *main = GetPanelWidget(pHandle);
        if (!main || !main->isVisible()) return CloseMainPanelWhenShown(statusSeen, selectorSeen);
        *statusSeen = StatusText();
        GetCtrlVal(pHandle, PANEL_DropDCom, selectorSeen);
        main->close();
    });
}
}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // Every row runs without a display: --help, --version and the errors
    // are all answered before the panels would need one. An error is one
    // line on stderr and exit code 2, and leaves no trace file behind.
    void answersWithoutADisplay_data() {
        const QString trace = dir.filePath("trace.txt");
        const QString version = QString("%1 %2\n").arg(program_info::kName, program_info::kVersion);
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");    // stdout; its start when it is not empty and has no line end
        QTest::addColumn<QString>("error");  // text in the one stderr line; empty: no stderr
        QTest::newRow("--version") << QStringList{"--version"} << 0 << version << "";
        QTest::newRow("-v") << QStringList{"-v"} << 0 << version << "";
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: vivozi-ravor [options]" << "";
        QTest::newRow("-h beats a bad port") << QStringList{"-h", "--port", "0"} << 0 << "Usage: vivozi-ravor" << "";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "" << "Unknown option 'bogus'";
        QTest::newRow("Qt's own option") << QStringList{"-platform", "xcb"} << 2 << "" << "Unknown option";
        QTest::newRow("port 0") << QStringList{"--port", "0"} << 2 << "" << "--port needs a port number from 1 to 1000, a device path or a remote port, not '0'";
        QTest::newRow("port x") << QStringList{"--port", "x"} << 2 << "" << "not 'x'";
        QTest::newRow("port -1") << QStringList{"--port=-1"} << 2 << "" << "not '-1'";
        QTest::newRow("port +2") << QStringList{"--port", "+2"} << 2 << "" << "not '+2'";
        QTest::newRow("port 1001") << QStringList{"--port", "1001"} << 2 << "" << "not '1001'";
        QTest::newRow("port beyond int") << QStringList{"--port", "99999999999999999999"} << 2 << "" << "not '9999";
        QTest::newRow("port empty") << QStringList{"--port="} << 2 << "" << "not ''";
        QTest::newRow("port missing value") << QStringList{"--port"} << 2 << "" << "Missing value after '--port'";
        QTest::newRow("port twice") << QStringList{"--port", "1", "--port", "2"} << 2 << "" << "--port given more than once";
        QTest::newRow("trace missing value") << QStringList{"--trace"} << 2 << "" << "Missing value after '--trace'";
        QTest::newRow("trace in no folder") << QStringList{"--trace", dir.filePath("none/t.txt")} << 2 << ""
                                            << "cannot create trace file '" + dir.filePath("none/t.txt") + "'";
        QTest::newRow("trace is a folder") << QStringList{"--trace", dir.path()} << 2 << "" << "cannot create trace file";
        QTest::newRow("bad port with trace") << QStringList{"--trace", trace, "--port", "0"} << 2 << "" << "--port needs";
        QTest::newRow("stray argument") << QStringList{"COM2"} << 2 << "" << "unexpected argument 'COM2'";
        QTest::newRow("stray after options") << QStringList{"--port", "2", "--", "x"} << 2 << "" << "unexpected argument 'x'";
    }
    void answersWithoutADisplay() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, error);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
        p.setProcessEnvironment(env);
        p.start(Program(), args);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        const QString stdoutText = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QString stderrText = QString::fromLocal8Bit(p.readAllStandardError());
        if (out.isEmpty() || out.endsWith('\n')) QCOMPARE(stdoutText, out);
        else QVERIFY2(stdoutText.startsWith(out), qPrintable(stdoutText));
        if (error.isEmpty()) {
            QVERIFY2(stderrText.isEmpty(), qPrintable(stderrText));
            return;
        }
        QVERIFY2(stderrText.startsWith("vivozi-ravor: ") && stderrText.contains(error), qPrintable(stderrText));
        QCOMPARE(stderrText.count('\n'), 1);
        QVERIFY(stderrText.endsWith('\n'));
        QVERIFY(!QFile::exists(dir.filePath("trace.txt")));
    }

    void helpNamesTheOptions() {
        QProcess p;
        p.start(Program(), {"--help"});
        QVERIFY(p.waitForFinished(10000));
        const QByteArray text = p.readAllStandardOutput();
        for (const char *option : {"--port <n>", "--trace <file>", "--version", "--help"})
            QVERIFY2(text.contains(option), option);
        QVERIFY(!text.contains("--help-all"));  // Qt's own options are not taken
    }

    // --port n opens the n-th port of the port table at start, and the
    // selector shows it; without it port 1 is opened as always. A device
    // named is the table's port of that device, or joins the table.
    void portChosenAtStart_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("com");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("requestsOnPort1");
        QTest::newRow("--port 2") << QStringList{"--port", "2"} << 2 << kSimFirmware << 0;
        QTest::newRow("--port=2") << QStringList{"--port=2"} << 2 << kSimFirmware << 0;
        QTest::newRow("no option: port 1") << QStringList{} << 1 << kTimeout << 1;  // the echo
        QTest::newRow("--port 3 of 2") << QStringList{"--port", "3"} << 3 << "Invalid port number" << 0;
        // A name: the table's port of that device, or a new one after them.
        QTest::newRow("--port by path") << QStringList{"--port", "SIM"} << 2 << kSimFirmware << 0;
        QTest::newRow("--port new path") << QStringList{"--port", "/dev/ravor-none"} << 3 << "No serial port found" << 0;
    }
    void portChosenAtStart() {
        QFETCH(QStringList, args);
        QFETCH(int, com);
        QFETCH(QString, status);
        QFETCH(int, requestsOnPort1);
        PtyPeer silent;  // port 1
        SimProcess sim;  // port 2
        QVERIFY(!sim.start({"--eeprom", dir.filePath("eeprom.dat")}).isEmpty());
        UsePorts({silent.path(), sim.path()});
        QString seen;
        int selector = -1;
        CloseMainPanelWhenShown(&seen, &selector);
        QList<QByteArray> argStore{"vivozi-ravor"};
        for (const QString &a : args) argStore << (a == "SIM" ? sim.path() : a).toLocal8Bit();
        QList<char *> argv;
        for (QByteArray &a : argStore) argv << a.data();
        argv << nullptr;
        QCOMPARE(WinMain(int(argStore.size()), argv.data()), 0);
        QCOMPARE(seen, status);
        QCOMPARE(ravor::com, com);
        // The selector lists ports 1 and 2, and a port named at start after them.
        if (com <= 2 || args.contains("/dev/ravor-none")) QCOMPARE(selector, com);
        QCOMPARE(silent.requests.size(), requestsOnPort1);
        // The version CMake declares is the one the banner shows, as --version does.
        QCOMPARE(QString(program_info::kVersion), "2.01");
        QCOMPARE(QString(szSoftVersion), QString("Version %1").arg(program_info::kVersion));
    }
};

QTEST_MAIN(CommandLineTest)
#include "test_command_line.moc"
