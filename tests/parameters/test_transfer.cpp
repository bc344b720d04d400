// Get and Send of the parameter set to and from the sensor (RAM, EEPROM),
// driven through the real buttons of the panels against a scripted sensor
// on a pseudo-terminal: the bytes on the wire, the answer and its time-out,
// one exchange at a time, a port change during a Get, keyboard and screen
// readers.
#include "support/sim_process.h"
#include "support/status_texts.h"
#include "transfer_bench.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

using namespace ravor;

// Presses the panel's Get and Send buttons, and in some cases Teach, Reset and Run, and compares
// the frames written, the status text, the sixteen variables and the words on the panel. A test
// gives the variables and the panel known sets, scripts the peer's answer and perhaps a delay or a
// clock, then presses the button. Get waits inside the click while events run, so whatever has to
// happen during the wait is armed beforehand as a peer answer or a timer.
class TransferTest : public QObject, public TransferBench {
    Q_OBJECT
private slots:
    void initTestCase() { showPanels(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void getRequestCarriesTheVariables_data() {
        QTest::addColumn<int>("radio");
        QTest::addColumn<int>("command");
        QTest::newRow("RAM") << int(PANEL_RBTRam) << 2;
        QTest::newRow("EEPROM") << int(PANEL_RBTEeprom) << 4;
    }
    void getRequestCarriesTheVariables() {
        QFETCH(int, radio);
        QFETCH(int, command);
        QTest::mouseClick(Button(radio), Qt::LeftButton);
        SetVariables(kOther);  // the panel still shows the factory set
        // The answer bears command 2 in the EEPROM row too, where the request had 4, and Get still
        // has to end with kGetOk.
        peer->answer = [](const QByteArray &) { return AnswerFrame(0x00AA, 2, kThird); };

        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);

        const QList<QByteArray> frames = Written(*peer);
        QCOMPARE(frames.size(), 1);
        // One frame is a head word, the command word at byte 2 and sixteen data words from byte 4:
        // 4 + 16 * 2 = 36.
        QCOMPARE(frames[0].size(), 36);
        QCOMPARE(WordAt(frames[0], 0), quint16(0x0055));
        QCOMPARE(int(WordAt(frames[0], 2)), command);
        QCOMPARE(DataWords(frames[0]), kOther);
        QCOMPARE(StatusText(), kGetOk);
    }

    // Send puts the panel's set on the line and returns: it shows "Line Ok!"
    // at once, runs no events (so it awaits nothing) and leaves bytes already
    // waiting in the input queue alone.
    void sendWritesThePanelsSetAndReturns_data() {
        QTest::addColumn<int>("radio");
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("command");
        // In the press rows the button is still held down while the checks run, so the frame has
        // to leave on the press and not on the release.
        QTest::newRow("RAM, button pressed") << int(PANEL_RBTRam) << int(kMousePress) << 1;
        QTest::newRow("EEPROM, button pressed") << int(PANEL_RBTEeprom) << int(kMousePress) << 3;
        QTest::newRow("RAM, clicked") << int(PANEL_RBTRam) << int(kMouseClick) << 1;
        QTest::newRow("EEPROM, Space key") << int(PANEL_RBTEeprom) << int(kSpaceKey) << 3;
    }
    void sendWritesThePanelsSetAndReturns() {
        QFETCH(int, radio);
        QFETCH(int, how);
        QFETCH(int, command);
        QTest::mouseClick(Button(radio), Qt::LeftButton);
        // Variables and panel hold sets that differ in every word, so the words on the wire tell
        // which of the two Send took.
        SetVariables(kOther);
        ShowWords(kThird);
        // With power at 0 first, the panel matches kThird only if the typed 750 is read from the
        // box without Enter or a change of focus.
        SetCtrlVal(pHandle, PANEL_NUMPower, 0);
        auto *powerBox = qobject_cast<QDoubleSpinBox *>(GetCtrlWidget(pHandle, PANEL_NUMPower));
        QVERIFY(powerBox);
        powerBox->selectAll();
        QTest::keyClicks(powerBox, "750");  // typed, not set
        QCOMPARE(PanelWords(), kThird);

        peer->send(QByteArray(5, '\x11'));  // leftovers of an earlier answer
        QTRY_COMPARE(GetInQLen(com), 5);
        // Armed after QTRY_COMPARE, which runs events itself. The zero timer would fire on the
        // first event-loop pass inside Send; scope cancels it when the test ends, since the lambda
        // refers to a local.
        bool eventsRan = false;
        QObject scope;
        QTimer::singleShot(0, &scope, [&eventsRan] { eventsRan = true; });
        // Runs on every way out, a failed comparison included, so a held button is let go before
        // the next row.
        const auto release = qScopeGuard([how] {
            if (how == kMousePress) QTest::mouseRelease(Button(PANEL_BTNSend), Qt::LeftButton);
        });

        QVERIFY(Activate(PANEL_BTNSend, How(how)));

        QCOMPARE(StatusText(), kLineOk);
        QVERIFY(!eventsRan);
        QCOMPARE(GetInQLen(com), 5);
        const QByteArray wire = peer->readNow();
        QCOMPARE(wire.size(), 36);
        QCOMPARE(WordAt(wire, 0), quint16(0x0055));
        QCOMPARE(int(WordAt(wire, 2)), command);
        QCOMPARE(DataWords(wire), kThird);
        QCOMPARE(Variables(), kThird);
    }

    // Get gives up only when more than 1.5 s have passed. With kExactLimit the clock goes from
    // 10.0 to 10.0 + TIMEOUT once the request is read and stays there, so the answer 100 ms later
    // is still awaited. In the last row it goes to 11.6 once rx_flag is set, 1.6 s after the
    // start, and the answer counts all the same.
    void getOutcome_data() {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("clock");
        QTest::addColumn<QString>("status");
        QTest::newRow("answered") << true << 0 << int(kRealClock) << kGetOk;
        QTest::newRow("no answer within 1.5 s") << false << 0 << int(kRealClock) << kTimeout;
        QTest::newRow("exactly 1.5 s elapsed: still waits") << true << 100 << int(kExactLimit) << kGetOk;
        QTest::newRow("just above 1.5 s: times out") << false << 0 << int(kJustAboveLimit) << kTimeout;
        QTest::newRow("answer in the pass past 1.5 s counts") << true << 0 << int(kAnswerMoves) << kGetOk;
    }
    void getOutcome() {
        QFETCH(bool, answered);
        QFETCH(int, delayMs);
        QFETCH(int, clock);
        QFETCH(QString, status);
        SetVariables(kOther);
        ShowWords(kOther);
        auto *powerBox = qobject_cast<QDoubleSpinBox *>(GetCtrlWidget(pHandle, PANEL_NUMPower));
        QVERIFY(powerBox);
        powerBox->selectAll();
        QTest::keyClicks(powerBox, "750");  // typed since the last Get
        QCOMPARE(PanelWords()[0], quint16(750));

        QString whileWaiting;
        peer->delayMs = delayMs;
        // The peer calls this for the request, while Get waits, so the status taken here is the
        // one shown during the wait. An empty array stands for no answer.
        peer->answer = [&whileWaiting, answered](const QByteArray &) {
            whileWaiting = StatusText();
            return answered ? AnswerFrame(0x00AA, 2, kAnswer) : QByteArray();
        };
        // useClock counts requests from this moment, so it has to come before the click. The edge
        // of 1.6 matters to kAnswerMoves only.
        useClock(Clock(clock), 1.6);

        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);

        QCOMPARE(whileWaiting, kGetWaiting);
        QCOMPARE(StatusText(), status);
        // One frame in every row: Get does not ask again after a time-out.
        QCOMPARE(Commands(*peer), QList<int>{2});
        if (answered) {
            QCOMPARE(Variables(), kAnswerChecked);
            QCOMPARE(PanelWords(), kAnswerChecked);
            double slopeBox = 0;
            GetCtrlVal(pPopup, POPUP_NUMSlope, &slopeBox);
            QCOMPARE(slopeBox, 2.0);
            QCOMPARE(Readout(PANEL_NUMSetpoint), quint16(600));
            QCOMPARE(Readout(PANEL_NUMTolerance), quint16(50));
        } else {
            QCOMPARE(Variables(), kOther);
            QCOMPARE(PanelWords(), kOther);  // the typed 750 gives way to 800
        }
    }

    // Four of the buttons are ignored during the wait: no frame leaves and the status stays. Send
    // is let through, so its command 1 follows the Get's 2 on the line.
    void buttonsWhileGetWaits_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QList<int>>("commands");
        QTest::addColumn<QString>("statusAfterButton");
        QTest::newRow("Get again") << int(PANEL_BTNGet) << QList<int>{2} << kGetWaiting;
        QTest::newRow("Teach") << int(PANEL_ButtonTeach) << QList<int>{2} << kGetWaiting;
        QTest::newRow("Reset") << int(PANEL_ButtonReset) << QList<int>{2} << kGetWaiting;
        QTest::newRow("Run") << int(PANEL_BTNRun) << QList<int>{2} << kGetWaiting;
        QTest::newRow("Send is written") << int(PANEL_BTNSend) << QList<int>{2, 1} << kLineOk;
    }
    void buttonsWhileGetWaits() {
        QFETCH(int, button);
        QFETCH(QList<int>, commands);
        QFETCH(QString, statusAfterButton);
        // The answer is held back 300 ms and the button comes at 100 ms, which puts the click
        // inside the wait.
        peer->delayMs = 300;
        peer->answer = [](const QByteArray &request) {
            return WordAt(request, 2) == 2 ? AnswerFrame(0x00AA, 2, kOther) : QByteArray();
        };
        QString before, after;
        QObject scope;
        // The events run by the waiting Get fire this timer, so the second click is handled nested
        // in the first.
        QTimer::singleShot(100, &scope, [&] {
            before = StatusText();
            QTest::mouseClick(Button(button), Qt::LeftButton);
            after = StatusText();
        });

        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);

        QCOMPARE(before, kGetWaiting);  // the button came during the wait
        QCOMPARE(after, statusAfterButton);
        QCOMPARE(Commands(*peer), commands);
        // The Get goes on after the button: in the Send row its answer replaces kLineOk, and
        // kOther replaces the factory set that Send took from the panel.
        QCOMPARE(StatusText(), kGetOk);
        QCOMPARE(Variables(), kOther);
        QCOMPARE(stop_flag, 1);  // no run loop was started
    }

    // A port change takes the line: the waiting Get ends without an outcome
    // of its own, and the status is the new port's connect sequence.
    void portChangeEndsAWaitingGet() {
        SimProcess sensor2;
        QVERIFY(!sensor2.start({"--verbose", "--eeprom", tmp->filePath("eeprom.dat")}).isEmpty());
        UsePorts({peer->path(), sensor2.path()});  // port 1 never answers
        SetVariables(kOther);
        QStringList shown;
        // Samples the status every 5 ms, because the connect sequence passes through texts that
        // are gone when the click returns. Repeats in a row are dropped.
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&shown] {
            if (shown.isEmpty() || shown.last() != StatusText()) shown << StatusText();
        });
        probe.start(5);
        QString before;
        QObject scope;
        QTimer::singleShot(100, &scope, [&before] {
            before = StatusText();
            auto *selector = qobject_cast<QComboBox *>(GetCtrlWidget(pHandle, PANEL_DropDCom));
            // Setting the value lists the ports anew; the selector's choice
            // then commits it, as a user's choice does.
            if (!selector || SetCtrlVal(pHandle, PANEL_DropDCom, 2) != 0) return;
            emit selector->activated(selector->currentIndex());
        });

        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);
        probe.stop();
        shown << StatusText();

        QCOMPARE(before, kGetWaiting);
        QCOMPARE(com, 2);
        // The outer Get added nothing after the new port's last text.
        QCOMPARE(StatusText(), kSimFirmware);
        QVERIFY2(shown.contains(kEchoOk), qPrintable(shown.join(" | ")));
        QVERIFY2(!shown.contains(kTimeout), qPrintable(shown.join(" | ")));
        QCOMPARE(Commands(*peer), QList<int>{2});
        sensor2.stop();
        const QByteArray log = sensor2.process().readAllStandardError();
        // Four entries in all, and four different commands found among them, mean that each came
        // once.
        QCOMPARE(log.count("rx command"), 4);  // echo, hardware, RAM set, firmware
        QVERIFY(log.contains("rx command 5") && log.contains("rx command 10") && log.contains("rx command 2") &&
                log.contains("rx command 7"));
        QCOMPARE(Variables(), kFactory);  // the new sensor's RAM set
    }

    // Teach is listed with two commands because its answer leads to a RAM read, and that read
    // gives the final kGetOk.
    void keyboardAndScreenReader_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("how");
        QTest::addColumn<QList<int>>("commands");
        QTest::addColumn<QString>("status");
        const struct {
            const char *name;
            int button;
            QList<int> commands;
            QString status;
        } buttons[] = {{"Get", PANEL_BTNGet, {2}, kGetOk},
                       {"Send", PANEL_BTNSend, {1}, kLineOk},
                       {"Teach", PANEL_ButtonTeach, {6, 2}, kGetOk},
                       {"Reset", PANEL_ButtonReset, {11}, kResetOk}};
        for (const auto &b : buttons) {
            QTest::addRow("%s, Space key", b.name) << b.button << int(kSpaceKey) << b.commands << b.status;
            QTest::addRow("%s, screen reader", b.name) << b.button << int(kScreenReader) << b.commands << b.status;
        }
    }
    void keyboardAndScreenReader() {
        QFETCH(int, button);
        QFETCH(int, how);
        QFETCH(QList<int>, commands);
        QFETCH(QString, status);
        // Send's command 1 gets no answer, as Send waits for none; the others get their own
        // command back.
        peer->answer = [](const QByteArray &request) {
            const quint16 command = WordAt(request, 2);
            return command == 1 ? QByteArray() : AnswerFrame(0x00AA, command, kOther);
        };

        // For the screen reader, Activate returns once its own spy, connected last, has seen the
        // click, so the exchange is over when the checks begin.
        QVERIFY(Activate(button, How(how)));

        QCOMPARE(Commands(*peer), commands);
        QCOMPARE(StatusText(), status);
    }
};

QTEST_MAIN(TransferTest)
#include "test_transfer.moc"
