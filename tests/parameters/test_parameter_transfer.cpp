// Get and Send of the parameter set (sensor RAM, EEPROM, parameter file),
// teach and analog-output reset, driven through the real buttons of the
// panels against a scripted sensor on a pseudo-terminal.
#include "link/com232.h"
#include "live/gui.h"
#include "parameters/parameters.h"
#include "platform/file_select.h"
#include "platform/observe.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "support/panel_fixture.h"
#include "support/pty_peer.h"
#include "support/sim_process.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/resource.h>

using namespace ravor;

namespace {
using Words = QList<quint16>;

const Words kFactory = {500, 0, 512, 0, 1, 1, 1, 1024, 512, 100, 1, 1, 4200, 9950, 1, 1024};
// Within every range check and different from the factory set in every word.
const Words kOther = {800, 1, 600, 2, 0, 2, 5, 1000, 300, 60, 0, 2, 512, 10500, 3, 900};
// Within every range check and different from kOther in every word; slope
// 416 is 3.25 um/pixel, intercept 10012 is 12 um.
const Words kThird = {750, 0, 700, 3, 1, 3, 10, 950, 400, 80, 1, 3, 416, 10012, 2, 1000};
// An answer as a sensor may send it: power 2000 is out of range (shown and
// kept as 500), slope 256 is 2.0 um/pixel, intercept 10100 is 100 um.
const Words kAnswer = {2000, 1, 700, 3, 0, 2, 10, 900, 600, 50, 1, 2, 256, 10100, 5, 1000};
const Words kAnswerChecked = {500, 1, 700, 3, 0, 2, 10, 900, 600, 50, 1, 2, 256, 10100, 5, 1000};

const QString kWaiting = "Waiting for parameter-frame ...";
const QString kReceived = "Parameter-frame received! - Line Ok!";
const QString kTimeout = "Timeout-RS-232...";
const QString kTeached = "New setpoint value teached!";
const QString kResetting = "Reset Max/Min values...";
const QString kResetOk = "Reset of analog-output Max/Min OK!";

// The parameter variables in word order, named here rather than taken from
// the program's own table, so that a word mapped to the wrong variable shows.
unsigned short *const kVariables[16] = {&power, &rs232Mode, &vThd,  &anaMode, &polarity,  &eMode, &eBeg, &eEnd,
                                        &tVal,  &tTol,      &iGain, &eHardware, &slope, &intersect, &pixB, &pixE};

Words Variables() {
    Words w;
    for (unsigned short *v : kVariables) w << *v;
    return w;
}
void SetVariables(const Words &w) {
    for (int i = 0; i < 16; ++i) *kVariables[i] = w[i];
}

// The control that shows each word, as the user reads and sets it.
enum Form { kPlain, kSlope, kIntercept };
struct Shown {
    bool popup;
    int control;
    Form form;
};
const Shown kShown[16] = {
    {false, PANEL_NUMPower, kPlain},       {false, PANEL_NUMRs232Mode, kPlain},
    {false, PANEL_NUMVideoThreshold, kPlain}, {false, PANEL_NUMAnaMode, kPlain},
    {false, PANEL_NUMPolarity, kPlain},    {false, PANEL_NUMEvalMode, kPlain},
    {false, PANEL_NEDITEdgeLeft, kPlain},  {false, PANEL_NEDITEdgeRight, kPlain},
    {false, PANEL_NEDITTeach, kPlain},     {false, PANEL_NEDITTolerance, kPlain},
    {true, POPUP_NUMGain, kPlain},         {false, PANEL_NUMEvalHardware, kPlain},
    {true, POPUP_NUMSlope, kSlope},        {true, POPUP_NUMIntersect, kIntercept},
    {true, POPUP_NEDITPixBeg, kPlain},     {true, POPUP_NEDITPixEnd, kPlain},
};

Words PanelWords() {
    Words w;
    for (const Shown &s : kShown) {
        double v = 0;
        GetCtrlVal(s.popup ? pPopup : pHandle, s.control, &v);
        if (s.form == kSlope) v *= 128.0;
        if (s.form == kIntercept) v += 10000.0;
        w << quint16(qRound(v));
    }
    return w;
}
void ShowWords(const Words &w) {
    for (int i = 0; i < 16; ++i) {
        const Shown &s = kShown[i];
        double v = w[i];
        if (s.form == kSlope) v /= 128.0;
        if (s.form == kIntercept) v -= 10000.0;
        SetCtrlVal(s.popup ? pPopup : pHandle, s.control, v);
    }
}

unsigned short Readout(int control) {
    unsigned short v = 0;
    GetCtrlVal(pHandle, control, &v);
    return v;
}

Words DataWords(const QByteArray &frame) {
    Words w;
    for (int i = 0; i < 16; ++i) w << WordAt(frame, 4 + 2 * i);
    return w;
}

// Every frame the program has put on the line so far, read or not yet read
// by the peer.
QList<QByteArray> Written(PtyPeer &peer) {
    QList<QByteArray> frames = peer.requests;
    const QByteArray rest = peer.readNow();
    for (int at = 0; at + 36 <= rest.size(); at += 36) frames << rest.mid(at, 36);
    peer.requests = frames;
    return frames;
}
QList<int> Commands(PtyPeer &peer) {
    QList<int> commands;
    for (const QByteArray &f : Written(peer)) commands << WordAt(f, 2);
    return commands;
}

// How a user sets a button off.
enum How { kMouseClick, kMousePress, kSpaceKey, kScreenReader };

// Space on the button that has the keyboard focus; the screen reader's
// "press" action. Both return once the button's click has been handled.
bool Activate(int control, How how) {
    auto *button = qobject_cast<QAbstractButton *>(Button(control));
    if (!button) return false;
    switch (how) {
        case kMouseClick: QTest::mouseClick(button, Qt::LeftButton); return true;
        case kMousePress: QTest::mousePress(button, Qt::LeftButton); return true;
        case kSpaceKey:
            if (!button->window()->isActiveWindow()) {
                button->window()->activateWindow();
                if (!QTest::qWaitForWindowActive(button->window())) return false;
            }
            button->setFocus(Qt::TabFocusReason);
            if (QApplication::focusWidget() != button) return false;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            return true;
        case kScreenReader: {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
            if (!face || !face->actionInterface() ||
                !face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()))
                return false;
            QSignalSpy clicked(button, &QAbstractButton::clicked);  // connected after the program: fires last
            face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            return QTest::qWaitFor([&clicked] { return clicked.count() == 1; });
        }
    }
    return false;
}

void WriteText(const QString &path, const QByteArray &text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(text), text.size());
}
QByteArray ReadText(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
QByteArray NumberLines(const Words &w) {
    QByteArray text;
    for (quint16 v : w) text += QByteArray::number(v) + '\n';
    return text;
}
// The numbers of a parameter file, in order; empty when it holds anything else.
Words FileWords(const QString &path) {
    Words w;
    for (const QByteArray &token : ReadText(path).simplified().split(' ')) {
        bool ok = false;
        const uint v = token.toUInt(&ok);
        if (!ok || v > 0xFFFF) return {};
        w << quint16(v);
    }
    return w;
}

// Clocks for the time-out edges. A wait reads the clock at its start and
// once per pass; here time stands still until the sensor has read the
// request, then stands at exactly the limit or just above it. kAnswerMoves
// moves it to `edge` in the pass that brings the answer. After many reads
// it jumps far ahead, so a wait that never ends fails instead of hanging.
enum Clock { kRealClock, kExactLimit, kJustAboveLimit, kAnswerMoves };
}  // namespace

class ParameterTransferTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(ShowProgramPanels());
        QWidget *panel = GetPanelWidget(pHandle);
        panel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(panel));
    }

    void init() {
        InitVars();
        // InitVars takes whatever the panel shows: start every test from the
        // factory set on both sides.
        SetVariables(kFactory);
        ShowWords(kFactory);
        SetCtrlVal(pHandle, PANEL_RBTRam, 1);
        SetCtrlVal(pHandle, PANEL_RBTEeprom, 0);
        SetCtrlVal(pHandle, PANEL_RBTFile, 0);
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
        qstrncpy(proj_dir, tmp->path().toLocal8Bit().constData(), sizeof proj_dir);
        std::memset(file_name, 0, sizeof file_name);
        peer = std::make_unique<PtyPeer>();
        QVERIFY(peer->isOpen());
        UsePorts({peer->path()});
        QCOMPARE(OpenComConfig(com, "", 19200, 0, 8, 1, 4096, 4096), 0);
        InstallComCallback(com, eventMask, protocol::kFrameBytes, ravor::sync, RX_Receive_Function, nullptr);
    }

    void cleanup() {
        SetTimerSource({});
        SetFileSelectHandler({});
        stop_flag = 1;
        CloseCom(1);
        CloseCom(2);
        LineChanged();  // as the program closes a port: nothing of this test's line is awaited
        SetCtrlVal(pHandle, PANEL_DropDCom, 1);
        peer.reset();
        tmp.reset();
    }

    // ---- bytes on the wire ------------------------------------------------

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
        peer->answer = [](const QByteArray &) { return AnswerFrame(0x00AA, 2, kThird); };

        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);

        const QList<QByteArray> frames = Written(*peer);
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames[0].size(), 36);
        QCOMPARE(WordAt(frames[0], 0), quint16(0x0055));
        QCOMPARE(int(WordAt(frames[0], 2)), command);
        QCOMPARE(DataWords(frames[0]), kOther);
        QCOMPARE(StatusText(), kReceived);
    }

    // Send puts the panel's set on the line and returns: it shows "Line Ok!"
    // at once, runs no events (so it awaits nothing) and leaves bytes already
    // waiting in the input queue alone.
    void sendWritesThePanelsSetAndReturns_data() {
        QTest::addColumn<int>("radio");
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("command");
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
        SetVariables(kOther);
        ShowWords(kThird);
        SetCtrlVal(pHandle, PANEL_NUMPower, 0);
        auto *powerBox = qobject_cast<QDoubleSpinBox *>(GetCtrlWidget(pHandle, PANEL_NUMPower));
        QVERIFY(powerBox);
        powerBox->selectAll();
        QTest::keyClicks(powerBox, "750");  // typed, not set
        QCOMPARE(PanelWords(), kThird);

        peer->send(QByteArray(5, '\x11'));  // leftovers of an earlier answer
        QTRY_COMPARE(GetInQLen(com), 5);
        bool eventsRan = false;
        QObject scope;
        QTimer::singleShot(0, &scope, [&eventsRan] { eventsRan = true; });
        const auto release = qScopeGuard([how] {
            if (how == kMousePress) QTest::mouseRelease(Button(PANEL_BTNSend), Qt::LeftButton);
        });

        QVERIFY(Activate(PANEL_BTNSend, How(how)));

        QCOMPARE(StatusText(), QString("Line Ok!"));
        QVERIFY(!eventsRan);
        QCOMPARE(GetInQLen(com), 5);
        const QByteArray wire = peer->readNow();
        QCOMPARE(wire.size(), 36);
        QCOMPARE(WordAt(wire, 0), quint16(0x0055));
        QCOMPARE(int(WordAt(wire, 2)), command);
        QCOMPARE(DataWords(wire), kThird);
        QCOMPARE(Variables(), kThird);
    }

    // ---- Get: answer and time-out ------------------------------------------

    void getOutcome_data() {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("clock");
        QTest::addColumn<QString>("status");
        QTest::newRow("answered") << true << 0 << int(kRealClock) << kReceived;
        QTest::newRow("no answer within 1.5 s") << false << 0 << int(kRealClock) << kTimeout;
        QTest::newRow("exactly 1.5 s elapsed: still waits") << true << 100 << int(kExactLimit) << kReceived;
        QTest::newRow("just above 1.5 s: times out") << false << 0 << int(kJustAboveLimit) << kTimeout;
        QTest::newRow("answer in the pass past 1.5 s counts") << true << 0 << int(kAnswerMoves) << kReceived;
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
        peer->answer = [&whileWaiting, answered](const QByteArray &) {
            whileWaiting = StatusText();
            return answered ? AnswerFrame(0x00AA, 2, kAnswer) : QByteArray();
        };
        useClock(Clock(clock), 1.6);

        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);

        QCOMPARE(whileWaiting, kWaiting);
        QCOMPARE(StatusText(), status);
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

    // ---- teach and reset ---------------------------------------------------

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
        QTest::newRow("teach answered") << teach << true << int(kRealClock) << QList<int>{2, 6, 2} << kTeached
                                        << kReceived;
        QTest::newRow("teach, no answer at exactly 1.5 s")
            << teach << false << int(kExactLimit) << QList<int>{2, 6} << kTeached << kTeached;
        QTest::newRow("teach, answer in the pass reaching 1.5 s")
            << teach << true << int(kAnswerMoves) << QList<int>{2, 6} << kTeached << kTeached;
        QTest::newRow("reset answered") << reset << true << int(kRealClock) << QList<int>{2, 11} << kResetting
                                        << kResetOk;
        QTest::newRow("reset, no answer at exactly 1.5 s")
            << reset << false << int(kExactLimit) << QList<int>{2, 11} << kResetting << kTimeout;
        QTest::newRow("reset, answer in the pass reaching 1.5 s")
            << reset << true << int(kAnswerMoves) << QList<int>{2, 11} << kResetting << kTimeout;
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
        QCOMPARE(StatusText(), kReceived);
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

    // ---- one exchange at a time --------------------------------------------

    void buttonsWhileGetWaits_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QList<int>>("commands");
        QTest::addColumn<QString>("statusAfterButton");
        QTest::newRow("Get again") << int(PANEL_BTNGet) << QList<int>{2} << kWaiting;
        QTest::newRow("Teach") << int(PANEL_ButtonTeach) << QList<int>{2} << kWaiting;
        QTest::newRow("Reset") << int(PANEL_ButtonReset) << QList<int>{2} << kWaiting;
        QTest::newRow("Run") << int(PANEL_BTNRun) << QList<int>{2} << kWaiting;
        QTest::newRow("Send is written") << int(PANEL_BTNSend) << QList<int>{2, 1} << "Line Ok!";
    }
    void buttonsWhileGetWaits() {
        QFETCH(int, button);
        QFETCH(QList<int>, commands);
        QFETCH(QString, statusAfterButton);
        peer->delayMs = 300;
        peer->answer = [](const QByteArray &request) {
            return WordAt(request, 2) == 2 ? AnswerFrame(0x00AA, 2, kOther) : QByteArray();
        };
        QString before, after;
        QObject scope;
        QTimer::singleShot(100, &scope, [&] {
            before = StatusText();
            QTest::mouseClick(Button(button), Qt::LeftButton);
            after = StatusText();
        });

        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);

        QCOMPARE(before, kWaiting);  // the button came during the wait
        QCOMPARE(after, statusAfterButton);
        QCOMPARE(Commands(*peer), commands);
        QCOMPARE(StatusText(), kReceived);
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

        QCOMPARE(before, kWaiting);
        QCOMPARE(com, 2);
        // The outer Get added nothing after the new port's last text.
        QCOMPARE(StatusText(), kSimFirmware);
        QVERIFY2(shown.contains("Echo Check - Line Ok!"), qPrintable(shown.join(" | ")));
        QVERIFY2(!shown.contains(kTimeout), qPrintable(shown.join(" | ")));
        QCOMPARE(Commands(*peer), QList<int>{2});
        sensor2.stop();
        const QByteArray log = sensor2.process().readAllStandardError();
        QCOMPARE(log.count("rx command"), 4);  // echo, hardware, RAM set, firmware
        QVERIFY(log.contains("rx command 5") && log.contains("rx command 10") && log.contains("rx command 2") &&
                log.contains("rx command 7"));
        QCOMPARE(Variables(), kFactory);  // the new sensor's RAM set
    }

    // ---- parameter files ---------------------------------------------------

    void fileDialogs_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("title");
        QTest::newRow("save") << int(PANEL_BTNSend) << "VIVOZI-Series Parameter File";
        QTest::newRow("load") << int(PANEL_BTNGet) << "VIVOZI-Parameter-File";
    }
    // Cancelled: nothing is written or read; save leaves "Transmit...", load
    // the status it found.
    void fileDialogs() {
        QFETCH(int, button);
        QFETCH(QString, title);
        showAfterSensorRead();
        QTest::mouseClick(Button(PANEL_RBTFile), Qt::LeftButton);
        std::vector<FileSelectRequest> asked;
        SetFileSelectHandler([&asked](const FileSelectRequest &r, std::string *) {
            asked.push_back(r);
            return int(VAL_NO_FILE_SELECTED);
        });
        const int framesBefore = int(Written(*peer).size());

        QTest::mouseClick(Button(button), Qt::LeftButton);

        QCOMPARE(int(asked.size()), 1);
        QCOMPARE(QString::fromStdString(asked[0].title), title);
        QCOMPARE(QString::fromStdString(asked[0].defaultDirectory), tmp->path());
        QCOMPARE(QString::fromStdString(asked[0].defaultFileName), QString("CVRApara.dat"));
        QCOMPARE(QString::fromStdString(asked[0].fileFilter), QString("*.dat"));
        QCOMPARE(StatusText(), button == PANEL_BTNSend ? QString("Transmit...") : kReceived);
        QVERIFY(QDir(tmp->path()).isEmpty());
        QCOMPARE(Variables(), kOther);
        QCOMPARE(PanelWords(), kOther);
        QCOMPARE(int(Written(*peer).size()), framesBefore);
    }

    // Save writes the panel's set, not the variables; a load brings it back
    // after the panel was changed. Neither puts a frame on the line.
    void saveThenLoad() {
        const QString path = tmp->filePath("CVRApara.dat");
        SetFileSelectHandler([path](const FileSelectRequest &, std::string *chosen) {
            *chosen = path.toStdString();
            return int(QFileInfo::exists(path) ? VAL_EXISTING_FILE_SELECTED : VAL_NEW_FILE_SELECTED);
        });
        QTest::mouseClick(Button(PANEL_RBTFile), Qt::LeftButton);
        SetVariables(kOther);  // the panel shows the factory set

        QTest::mouseClick(Button(PANEL_BTNSend), Qt::LeftButton);
        QCOMPARE(StatusText(), QString("Transmit..."));
        QCOMPARE(FileWords(path), kFactory);

        ShowWords(kOther);
        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);
        QCOMPARE(Variables(), kFactory);
        QCOMPARE(PanelWords(), kFactory);
        QVERIFY(Written(*peer).isEmpty());
    }

    void loadFromFile_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Words>("loaded");
        QTest::newRow("a set within range") << NumberLines(kThird) << kThird;
        Words lowWords = kFactory;
        lowWords[8] = 700;  // 197308 = 3 * 65536 + 700
        QTest::newRow("above 65535: low 16 bits; power 2000: 500")
            << QByteArray("2000 0 512 0 1 1 1 1024 197308 100 1 1 4200 9950 1 1024") << lowWords;
    }
    // The file's set becomes the variables and the panel; the status box
    // shows the text of the last sensor read again.
    void loadFromFile() {
        QFETCH(QByteArray, text);
        QFETCH(Words, loaded);
        showAfterSensorRead();
        const QString path = tmp->filePath("set.dat");
        WriteText(path, text);
        answerDialogWith(path);
        QTest::mouseClick(Button(PANEL_RBTFile), Qt::LeftButton);
        const int framesBefore = int(Written(*peer).size());

        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);

        QCOMPARE(Variables(), loaded);
        QCOMPARE(PanelWords(), loaded);
        QCOMPARE(Readout(PANEL_NUMSetpoint), loaded[8]);
        QCOMPARE(StatusText(), kReceived);
        QCOMPARE(int(Written(*peer).size()), framesBefore);
    }

    void badFilesChangeNothing_data() {
        QTest::addColumn<QByteArray>("text");  // "-": no file
        QTest::addColumn<QString>("why");
        const QByteArray fifteen = "500 0 512 0 1 1 1 1024 512 100 1 1 4200 9950 1";
        QTest::newRow("missing file") << QByteArray("-") << "the file cannot be opened";
        QTest::newRow("letters") << QByteArray("500 0 512 0 1 1 1 1024 512 abc 1 1 4200 9950 1 1024")
                                 << "the file holds something that is not a number";
        QTest::newRow("15 numbers") << fifteen << "the file holds fewer numbers than needed";
        QTest::newRow("17 numbers") << fifteen + " 1024 7" << "the file holds more numbers than needed";
        QTest::newRow("signed number") << QByteArray("+500 0 512 0 1 1 1 1024 512 100 1 1 4200 9950 1 1024")
                                       << "the file holds a number with a sign";
        QTest::newRow("above 4294967295") << fifteen + " 4294967296"
                                          << "the file holds a number above 4294967295";
        QTest::newRow("empty file") << QByteArray() << "the file holds fewer numbers than needed";
    }
    void badFilesChangeNothing() {
        QFETCH(QByteArray, text);
        QFETCH(QString, why);
        const QString path = tmp->filePath("bad.dat");
        if (text != "-") WriteText(path, text);
        answerDialogWith(path);
        SetVariables(kOther);
        ShowWords(kOther);
        QTest::mouseClick(Button(PANEL_RBTFile), Qt::LeftButton);

        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);

        QCOMPARE(Variables(), kOther);
        QCOMPARE(PanelWords(), kOther);
        QCOMPARE(StatusText(), "File not loaded: " + why);
        QVERIFY(Written(*peer).isEmpty());
    }

    void failedSave_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("sizeLimit");  // the system refuses file growth beyond 10 bytes
        QTest::newRow("inside a missing directory") << "missing/CVRApara.dat" << false;
        QTest::newRow("an existing directory") << "sub" << false;
        QTest::newRow("existing good file, new content cannot be written") << "good.dat" << true;
    }
    void failedSave() {
        QFETCH(QString, target);
        QFETCH(bool, sizeLimit);
        QVERIFY(QDir(tmp->path()).mkdir("sub"));
        const QByteArray good = NumberLines(kOther);
        WriteText(tmp->filePath("good.dat"), good);
        answerDialogWith(tmp->filePath(target));
        QTest::mouseClick(Button(PANEL_RBTFile), Qt::LeftButton);

        if (sizeLimit) {
            rlimit old{};
            getrlimit(RLIMIT_FSIZE, &old);
            rlimit limit = old;
            limit.rlim_cur = 10;
            void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);  // else the write ends the process
            setrlimit(RLIMIT_FSIZE, &limit);
            QTest::mouseClick(Button(PANEL_BTNSend), Qt::LeftButton);
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
        } else {
            QTest::mouseClick(Button(PANEL_BTNSend), Qt::LeftButton);
        }

        QCOMPARE(ReadText(tmp->filePath("good.dat")), good);
        QVERIFY2(StatusText().startsWith("File not saved: "), qPrintable(StatusText()));
        QVERIFY(!StatusText().contains('\n'));
        QVERIFY(QFileInfo(tmp->filePath("sub")).isDir());
        QVERIFY(!QFileInfo::exists(tmp->filePath("missing")));
        QCOMPARE(QDir(tmp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({"good.dat", "sub"}));
    }

    // The program holds at most 259 characters of a path: a longer one is
    // neither read nor written, never cut to another file's name.
    void longDialogPath_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("status");  // "": the status found before
        QTest::newRow("save, 259 characters") << int(PANEL_BTNSend) << 259 << "Transmit...";
        QTest::newRow("save, 260 characters")
            << int(PANEL_BTNSend) << 260 << "File not saved: the path is longer than 259 characters";
        QTest::newRow("load, 259 characters") << int(PANEL_BTNGet) << 259 << "";
        QTest::newRow("load, 260 characters")
            << int(PANEL_BTNGet) << 260 << "File not loaded: the path is longer than 259 characters";
    }
    void longDialogPath() {
        QFETCH(int, button);
        QFETCH(int, length);
        QFETCH(QString, status);
        const QString dir = tmp->path() + '/';
        const QString path = dir + QString(length - int(dir.size()) - 4, 'p') + ".dat";
        QCOMPARE(int(path.toLocal8Bit().size()), length);
        const bool load = button == PANEL_BTNGet;
        if (load) WriteText(path, NumberLines(kThird));
        answerDialogWith(path);
        QTest::mouseClick(Button(PANEL_RBTFile), Qt::LeftButton);
        if (status.isEmpty()) status = StatusText();
        SetVariables(kOther);
        ShowWords(kOther);

        QTest::mouseClick(Button(button), Qt::LeftButton);

        QCOMPARE(StatusText(), status);
        const bool fits = length <= 259;
        if (load) {
            QCOMPARE(Variables(), fits ? kThird : kOther);
        } else {
            QCOMPARE(QFileInfo::exists(path), fits);
            if (fits) QCOMPARE(FileWords(path), kOther);
        }
    }

    // ---- keyboard and screen readers ---------------------------------------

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
        } buttons[] = {{"Get", PANEL_BTNGet, {2}, kReceived},
                       {"Send", PANEL_BTNSend, {1}, "Line Ok!"},
                       {"Teach", PANEL_ButtonTeach, {6, 2}, kReceived},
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
        peer->answer = [](const QByteArray &request) {
            const quint16 command = WordAt(request, 2);
            return command == 1 ? QByteArray() : AnswerFrame(0x00AA, command, kOther);
        };

        QVERIFY(Activate(button, How(how)));

        QCOMPARE(Commands(*peer), commands);
        QCOMPARE(StatusText(), status);
    }

private:
    void useClock(Clock clock, double edge) {
        if (clock == kRealClock) return;
        const qsizetype before = peer->requests.size();
        PtyPeer *p = peer.get();
        auto reads = std::make_shared<int>(0);
        SetTimerSource([=] {
            if (++*reads > 2000) return 1e6;
            const bool seen = p->requests.size() > before;
            switch (clock) {
                case kExactLimit: return seen ? 10.0 + TIMEOUT : 10.0;
                case kJustAboveLimit: return seen ? 1.5000001 : 0.0;
                default: return rx_flag ? 10.0 + edge : 10.0;
            }
        });
    }

    void answerDialogWith(const QString &path) {
        SetFileSelectHandler([path](const FileSelectRequest &, std::string *chosen) {
            *chosen = path.toLocal8Bit().toStdString();
            return int(QFileInfo::exists(path) ? VAL_EXISTING_FILE_SELECTED : VAL_NEW_FILE_SELECTED);
        });
    }

    // A Get from RAM answered with kOther, then a Send to RAM: the status box
    // shows "Line Ok!" while the text kept from the read is kReceived.
    void showAfterSensorRead() {
        peer->answer = [](const QByteArray &request) {
            return WordAt(request, 2) == 2 ? AnswerFrame(0x00AA, 2, kOther) : QByteArray();
        };
        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);
        QCOMPARE(StatusText(), kReceived);
        QTest::mouseClick(Button(PANEL_BTNSend), Qt::LeftButton);
        QCOMPARE(StatusText(), QString("Line Ok!"));
        QCOMPARE(Commands(*peer), QList<int>({2, 1}));
    }

    std::unique_ptr<QTemporaryDir> tmp;
    std::unique_ptr<PtyPeer> peer;
};

QTEST_MAIN(ParameterTransferTest)
#include "test_parameter_transfer.moc"
