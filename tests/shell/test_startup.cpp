// The whole start and end of the program: WinMain with a sensor that
// answers, without one, and without its panel file.
#include "link/com232.h"
#include "platform/observe.h"
#include "platform/userint.h"
#include "support/panel_fixture.h"
#include "support/pty_peer.h"

#include <QProcess>
#include <functional>
#include <QTemporaryDir>
#include <QtTest>

using namespace ravor;

namespace {
// Closes the main panel once it is shown, noting the status text then.
void CloseMainPanelWhenShown(QString *statusSeen, bool *popupHidden) {
    QTimer::singleShot(20, [=] {
        QWidget *main = GetPanelWidget(pHandle);
        if (!main || !main->isVisible()) return CloseMainPanelWhenShown(statusSeen, popupHidden);
        *statusSeen = StatusText();
        *popupHidden = !GetPanelWidget(pPopup)->isVisible();
        main->close();
    });
}
}  // namespace

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void startAndEnd_data() {
        QTest::addColumn<bool>("sensor");
        QTest::addColumn<QString>("status");
        QTest::newRow("sensor answers") << true << "Echo Check - Line Ok!";
        QTest::newRow("no sensor") << false << "Timeout-RS-232...";
    }
    void startAndEnd() {
        QFETCH(bool, sensor);
        QFETCH(QString, status);
        PtyPeer peer;
        if (sensor) peer.answer = [](const QByteArray &) { return AnswerFrame(0x00AA, 5); };
        UsePorts({peer.path()});
        QString seen;
        bool popupHidden = false;
        CloseMainPanelWhenShown(&seen, &popupHidden);
        char name[] = "vivozi-ravor";
        char *argv[] = {name, nullptr};
        QCOMPARE(WinMain(1, argv), 0);
        QCOMPARE(seen, status);
        QVERIFY(popupHidden);
        QCOMPARE(peer.requests.size(), 1);
        QVERIFY(!GetPanelWidget(pHandle));  // both panels discarded
        QVERIFY(!GetPanelWidget(pPopup));
    }

    // The main panel closed while the run loop runs: the loop ends, and so
    // does the program, normally.
    void closingDuringARunEndsTheLoopAndTheProgram() {
        PtyPeer peer;
        peer.answer = [](const QByteArray &request) {
            return WordAt(request, 2) == 5 ? AnswerFrame(0x00AA, 5) : AnswerFrame(0x00AA, 8, {300, 700, 400});
        };
        UsePorts({peer.path()});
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
        QVERIFY(peer.requests.size() > 3);  // the loop ran before the close
    }

    void noDisplayEndsWithMinusOne() {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("RAVOR_BIN_DIR") + "/vivozi-ravor", {});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 255);  // -1
        QVERIFY(p.readAllStandardError().contains("no display"));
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
