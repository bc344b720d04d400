// A sensor unplugged in the middle of a run and plugged back in: the run
// ends with its time-out text, and once the adapter is back, choosing the
// port again in the COM-port selector with the keyboard connects anew and
// Run runs as before, all in one run of the program.
#include "link/com232.h"
#include "live/gui.h"
#include "platform/observe.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "shell/sensor_port.h"
#include "support/loop_guard.h"
#include "support/panel_fixture.h"
#include "support/redraw_counter.h"
#include "support/sim_process.h"
#include "support/status_texts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace ravor;

namespace {
constexpr int kAnswersPerPlug = 20;  // the device hangs up in its 20th answer

// Presses Run and Stops it once the bar graph has been drawn `frames` times;
// the loop may end by itself before. Returns the redraws.
int RunFor(int frames) {
    RedrawCounter drawn(PANEL_BARGRAPH);
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (drawn.count < frames || !LiveLoopRunning() || stop_flag != 0) return;
        QTest::mousePress(Button(PANEL_BTNStop), Qt::LeftButton);
        QTest::mouseRelease(Button(PANEL_BTNStop), Qt::LeftButton);
    });
    stopper.start(2);
    QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);  // returns when the loop ends
    return drawn.count;
}

// Chooses port `number` in the selector as a user does with the keyboard:
// focus, open the list, pick the entry, Enter.
bool ChoosePortByKeyboard(int number) {
    auto *selector = qobject_cast<QComboBox *>(GetCtrlWidget(pHandle, PANEL_DropDCom));
    if (!selector) return false;
    QWidget *window = selector->window();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) return false;
    selector->setFocus(Qt::TabFocusReason);
    if (QApplication::focusWidget() != selector) return false;
    QTest::keyClick(selector, Qt::Key_Down, Qt::AltModifier);  // opens the list, refreshed from the port table
    QAbstractItemView *list = selector->view();
    if (!QTest::qWaitFor([list] { return list->isVisible(); }, 2000)) return false;
    const int row = selector->findText(QString("COM%1").arg(number), Qt::MatchStartsWith);
    if (row < 0) return false;
    list->setCurrentIndex(list->model()->index(row, 0));
    QTest::keyClick(list, Qt::Key_Return);  // the connect sequence runs in here
    return true;
}
}  // namespace

class ReplugTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(ShowProgramPanels());
        QVERIFY(state.isValid());
    }

    void unplugMidRunAndPlugBackIn() {
        const QString link = state.filePath("ttyVIVOZI");
        SimProcess sim;
        QVERIFY(!sim.start({"--link", link, "--hangup-after", QString::number(kAnswersPerPlug), "--hangup-cut", "20",
                            "--replug-after", "300", "--eeprom", state.filePath("eeprom.dat"), "--drift", "0", "--verbose"})
                     .isEmpty());
        UsePorts({link});
        const LoopGuard safety;

        // Start-up: port 1, the sensor learnt (4 answers).
        com = 1;
        InitRS232(com);
        QCOMPARE(StatusText(), kSimFirmware);

        // Unplugged in the 20th answer: the run ends by its time-out, with
        // the port closed on its first error.
        RunFor(1000);
        QCOMPARE(StatusText(), kLineTimeout);
        QVERIFY(!LiveLoopRunning());
        QCOMPARE(stop_flag, 1);
        QCOMPARE(GetInQLen(com), int(kComPortNotOpen));
        for (int id : {PANEL_BTNRun, PANEL_BTNVideo, PANEL_BTNGet}) QCOMPARE(Dimmed(id), 0);
        // 15 run frames came whole, the 16th only in part: the live values
        // are the 15th's.
        QList<QList<int>> frames;
        for (const QByteArray &line : sim.process().readAllStandardError().split('\n')) {
            const int at = line.indexOf(" words ");
            if (line.contains("tx run frame") && at >= 0) {
                QList<int> words;
                for (const QByteArray &w : line.mid(at + 7).split(' ')) words << w.toInt();
                frames << words;
            }
        }
        QCOMPARE(frames.size(), kAnswersPerPlug - 5);
        QCOMPARE((QList<int>{Ledge, Redge, Mvalue, edcnt}),
                 (QList<int>{frames.last()[0], frames.last()[1], frames.last()[2], frames.last()[7]}));
        const unsigned short lastLeft = Ledge, lastRight = Redge;
        QVERIFY(lastLeft > 0 && lastLeft < lastRight);

        // Plugged back in: the same path, a new device.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), 5000);
        StatusTexts shown;
        QVERIFY(shown.valid());
        QVERIFY(ChoosePortByKeyboard(1));
        QCOMPARE(com, 1);
        QCOMPARE(StatusText(), kSimFirmware);
        QVERIFY2(shown.texts.value(0) == kInitPort && shown.texts.contains(kEchoOk) &&
                     shown.texts.contains(kGetOk),
                 qPrintable(shown.texts.join(" | ")));

        // Run as before: frames of the same object, stopped by the user.
        Ledge = Redge = 0;
        QVERIFY(RunFor(5) >= 5);
        QCOMPARE(StatusText(), kLineOk);
        QVERIFY(qAbs(Ledge - lastLeft) <= 2 && qAbs(Redge - lastRight) <= 2);
        QVERIFY(GetInQLen(com) >= 0);
        CloseCom(com);
    }

private:
    QTemporaryDir state;
};

QTEST_MAIN(ReplugTest)
#include "test_replug.moc"
