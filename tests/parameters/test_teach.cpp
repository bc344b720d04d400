// Teach and analog-output reset through their buttons against a scripted
// sensor: what they carry, their answers, and the time-out edges.
#include "support/status_texts.h"
#include "transfer_bench.h"

#include <QtTest>

using namespace ravor;

class TeachTest : public QObject, public TransferBench {
    Q_OBJECT
private slots:
    void initTestCase() { showPanels(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // Both carry pp as the preceding Get left it (the answer's raw words, not
    // the panel). Teach's answer leads to a RAM read; reset's answer is the
    // OK. Their waits end once 1.5 s is reached, and an answer is looked at
    // only before a pass, so one that comes in the pass reaching 1.5 s is
    // too late.
    void teachAndReset_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("clock");
        QTest::addColumn<QList<int>>("commands");
        QTest::addColumn<QString>("duringWait");
        QTest::addColumn<QString>("status");
        const int teach = PANEL_ButtonTeach, reset = PANEL_ButtonReset;
        QTest::newRow("teach answered") << teach << true << int(kRealClock) << QList<int>{2, 6, 2} << kTaught
                                        << kGetOk;
        QTest::newRow("teach, no answer at exactly 1.5 s")
            << teach << false << int(kExactLimit) << QList<int>{2, 6} << kTaught << kTaught;
        QTest::newRow("teach, answer in the pass reaching 1.5 s")
            << teach << true << int(kAnswerMoves) << QList<int>{2, 6} << kTaught << kTaught;
        QTest::newRow("reset answered") << reset << true << int(kRealClock) << QList<int>{2, 11} << kResetWaiting
                                        << kResetOk;
        QTest::newRow("reset, no answer at exactly 1.5 s")
            << reset << false << int(kExactLimit) << QList<int>{2, 11} << kResetWaiting << kTimeout;
        QTest::newRow("reset, answer in the pass reaching 1.5 s")
            << reset << true << int(kAnswerMoves) << QList<int>{2, 11} << kResetWaiting << kTimeout;
    }
    void teachAndReset() {
        QFETCH(int, button);
        QFETCH(bool, answered);
        QFETCH(int, clock);
        QFETCH(QList<int>, commands);
        QFETCH(QString, duringWait);
        QFETCH(QString, status);
        const Words ram = {600, 0, 512, 0, 1, 1, 1, 1024, 640, 100, 1, 1, 4200, 9950, 1, 1024};
        int reads = 0;
        QString statusAtRequest;
        peer->answer = [&](const QByteArray &request) {
            if (WordAt(request, 2) == 2) return AnswerFrame(0x00AA, 2, reads++ == 0 ? kAnswer : ram);
            statusAtRequest = StatusText();
            // Words that must not reach the panel: the setpoint comes from the RAM read.
            return answered ? AnswerFrame(0x00AA, WordAt(request, 2), Words(16, 999)) : QByteArray();
        };
        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);
        QCOMPARE(StatusText(), kGetOk);
        SetCtrlVal(pHandle, PANEL_NUMPower, 900);  // changed on the panel since
        const Words panelBefore = PanelWords();
        useClock(Clock(clock), 1.5);

        QTest::mouseClick(Button(button), Qt::LeftButton);

        QCOMPARE(Commands(*peer), commands);
        QCOMPARE(DataWords(peer->requests[1]), kAnswer);
        QCOMPARE(statusAtRequest, duringWait);
        QCOMPARE(StatusText(), status);
        if (commands.size() == 3) {
            QCOMPARE(Readout(PANEL_NUMSetpoint), quint16(640));
            QCOMPARE(PanelWords(), ram);
            QCOMPARE(Variables(), ram);
        } else {
            QCOMPARE(PanelWords(), panelBefore);
            QCOMPARE(Variables(), kAnswerChecked);
            QCOMPARE(Readout(PANEL_NUMSetpoint), quint16(600));
        }
    }
};

QTEST_MAIN(TeachTest)
#include "test_teach.moc"
