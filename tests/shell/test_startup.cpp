// The whole start and end of the program: WinMain with a sensor that
// answers, without one, and without its panel file.
#include "link/com232.h"
#include "live/gui.h"
#include "platform/observe.h"
#include "platform/userint.h"
#include "support/context_menu_probe.h"
#include "support/panel_fixture.h"
#include "support/pty_peer.h"
#include "support/sim_process.h"
#include "support/status_texts.h"
#include "sim/eeprom_store.h"

#include <QProcess>
#include <functional>
#include <QTemporaryDir>
#include <QtTest>

using namespace ravor;

namespace {
// Closes the main panel once it is shown, noting the status text, the
// setpoint box and whether the strip chart has its menu then.
void CloseMainPanelWhenShown(QString *statusSeen, bool *popupHidden, unsigned short *setpoint, bool *stripMenu) {
    QTimer::singleShot(20, [=] {
        QWidget *main = GetPanelWidget(pHandle);
        if (!main || !main->isVisible())
            return CloseMainPanelWhenShown(statusSeen, popupHidden, setpoint, stripMenu);
        *statusSeen = StatusText();
        *popupHidden = !GetPanelWidget(pPopup)->isVisible();
        GetCtrlVal(pHandle, PANEL_NEDITTeach, setpoint);
        *stripMenu = OpenMenuByKeyboard(GetCtrlWidget(pHandle, PANEL_STRIPCHART)) != nullptr;
        CloseMenus();
        main->close();
    });
}

// A simulated sensor whose EEPROM, and so its RAM at start, holds setpoint.
bool StartSensorWithSetpoint(SimProcess &sim, quint16 setpoint) {
    static QTemporaryDir state;
    protocol::ParameterSet words = protocol::kFactoryParameters;
    words[protocol::kSetpoint] = setpoint;
    QFile file(state.filePath("eeprom.dat"));
    if (!file.open(QIODevice::WriteOnly)) return false;
    const std::string image = sim::EncodeEeprom(words);
    file.write(image.data(), static_cast<qint64>(image.size()));
    file.close();
    return !sim.start({"--eeprom", file.fileName()}).isEmpty();
}
}  // namespace

class StartupTest : public QObject {
    Q_OBJECT
    QTemporaryDir state;
private slots:
    // With a sensor, start-up learns it whole before the panel is shown: the
    // status ends with its firmware text and the panel shows its RAM set.
    void startAndEnd_data() {
        QTest::addColumn<bool>("sensor");
        QTest::addColumn<QString>("status");
        QTest::newRow("sensor answers") << true << kSimFirmware;
        QTest::newRow("no sensor") << false << kTimeout;
    }
    void startAndEnd() {
        QFETCH(bool, sensor);
        QFETCH(QString, status);
        PtyPeer silent;
        SimProcess sim;
        if (sensor) QVERIFY(StartSensorWithSetpoint(sim, 345));
        UsePorts({sensor ? sim.path() : silent.path()});
        QString seen;
        bool popupHidden = false;
        unsigned short setpointShown = 0;
        bool stripMenu = false;
        CloseMainPanelWhenShown(&seen, &popupHidden, &setpointShown, &stripMenu);
        char name[] = "vivozi-ravor";
        char *argv[] = {name, nullptr};
        QCOMPARE(WinMain(1, argv), 0);
        QCOMPARE(seen, status);
        QVERIFY(popupHidden);
        QCOMPARE(int(setpointShown), sensor ? 345 : 512);
        QVERIFY(stripMenu);  // the graphs' save menu, given at start
        if (!sensor) QCOMPARE(silent.requests.size(), 1);  // the echo, nothing after it
        QVERIFY(!GetPanelWidget(pHandle));  // both panels discarded
        QVERIFY(!GetPanelWidget(pPopup));
    }

    // The main panel closed while the run loop runs: the loop ends, and so
    // does the program, normally.
    void closingDuringARunEndsTheLoopAndTheProgram() {
        SimProcess sim;
        QVERIFY(!sim.start({"--verbose", "--eeprom", state.filePath("eeprom.dat")}).isEmpty());
        UsePorts({sim.path()});
        int loopEndedWithFlag = -1;
        std::function<void()> runWhenShown = [&] {
            QWidget *main = GetPanelWidget(pHandle);
            if (!main || !main->isVisible()) return void(QTimer::singleShot(20, runWhenShown));
            QTimer::singleShot(300, [] { GetPanelWidget(pHandle)->close(); });
            QTest::mouseClick(GetCtrlWidget(pHandle, PANEL_BTNRun), Qt::LeftButton);  // returns when the loop ends
            loopEndedWithFlag = stop_flag;
        };
        QTimer::singleShot(20, runWhenShown);
        char name[] = "vivozi-ravor";
        char *argv[] = {name, nullptr};
        QCOMPARE(WinMain(1, argv), 0);
        QCOMPARE(loopEndedWithFlag, 1);
        sim.stop();
        QVERIFY(sim.process().readAllStandardError().count("rx command 8") > 3);  // the loop ran before the close
    }

    void noDisplayEndsWithMinusOne_data() {
        QTest::addColumn<QString>("display");   // empty: unset
        QTest::addColumn<QString>("platform");  // empty: unset
        QTest::addColumn<QString>("reason");
        QTest::newRow("DISPLAY unset") << "" << "" << "DISPLAY is not set";
        // A display number no X server listens on (and no such host).
        QTest::newRow("no server on :7391") << ":7391" << "" << ":7391";
        QTest::newRow("unknown host") << "no-such-host.invalid:0" << "" << "no-such-host.invalid:0";
        QTest::newRow("unknown platform") << "" << "no-such-platform" << "no-such-platform";
    }
    void noDisplayEndsWithMinusOne() {
        QFETCH(QString, display);
        QFETCH(QString, platform);
        QFETCH(QString, reason);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
        if (!display.isEmpty()) env.insert("DISPLAY", display);
        if (!platform.isEmpty()) env.insert("QT_QPA_PLATFORM", platform);
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("RAVOR_BIN_DIR") + "/vivozi-ravor", {});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);  // not an abort
        QCOMPARE(p.exitCode(), 255);                      // -1
        const QString stderrText = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(stderrText.startsWith("vivozi-ravor: no display to show the panels on"), qPrintable(stderrText));
        QVERIFY2(stderrText.contains(reason), qPrintable(stderrText));
        QCOMPARE(stderrText.count('\n'), 1);  // one line
    }

    void missingPanelFileEndsWithMinusOne() {
        QTemporaryDir dir;
        const QString program = dir.filePath("vivozi-ravor");
        QVERIFY(QFile::copy(qEnvironmentVariable("RAVOR_BIN_DIR") + "/vivozi-ravor", program));
        QProcess p;
        p.start(program, {});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 255);  // -1
        QVERIFY(p.readAllStandardError().contains("RUZUROZezud20.uir"));
    }
};

QTEST_MAIN(StartupTest)
#include "test_startup.moc"
