// What the tests of Get and Send (sensor RAM, EEPROM, parameter file),
// teach and analog-output reset share: parameter sets, the panel's words as
// a user reads and sets them, the frames put on the line, and a bench (the
// panels shown and active, the factory set on both sides, a scripted
// sensor as port 1, a temporary program folder) that each test program
// takes as a base beside QObject.
#pragma once

#include "link/com232.h"
#include "live/gui.h"
#include "parameters/parameters.h"
#include "platform/file_select.h"
#include "platform/observe.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "support/open_port.h"
#include "support/panel_fixture.h"
#include "support/pty_peer.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

namespace parameter_bench {
using namespace ravor;

using Words = QList<quint16>;

inline const Words kFactory = {500, 0, 512, 0, 1, 1, 1, 1024, 512, 100, 1, 1, 4200, 9950, 1, 1024};
// Within every range check and different from the factory set in every word.
inline const Words kOther = {800, 1, 600, 2, 0, 2, 5, 1000, 300, 60, 0, 2, 512, 10500, 3, 900};
// Within every range check and different from kOther in every word; slope
// 416 is 3.25 um/pixel, intercept 10012 is 12 um.
inline const Words kThird = {750, 0, 700, 3, 1, 3, 10, 950, 400, 80, 1, 3, 416, 10012, 2, 1000};
// An answer as a sensor may send it: power 2000 is out of range (shown and
// kept as 500), slope 256 is 2.0 um/pixel, intercept 10100 is 100 um.
inline const Words kAnswer = {2000, 1, 700, 3, 0, 2, 10, 900, 600, 50, 1, 2, 256, 10100, 5, 1000};
inline const Words kAnswerChecked = {500, 1, 700, 3, 0, 2, 10, 900, 600, 50, 1, 2, 256, 10100, 5, 1000};


// The parameter variables in word order, named here rather than taken from
// the program's own table, so that a word mapped to the wrong variable shows.
inline unsigned short *const kVariables[16] = {&power, &rs232Mode, &vThd,  &anaMode, &polarity,  &eMode, &eBeg, &eEnd,
                                        &tVal,  &tTol,      &iGain, &eHardware, &slope, &intersect, &pixB, &pixE};

inline Words Variables() {
    Words w;
    for (unsigned short *v : kVariables) w << *v;
    return w;
}
inline void SetVariables(const Words &w) {
    for (int i = 0; i < 16; ++i) *kVariables[i] = w[i];
}

// The control that shows each word, as the user reads and sets it.
enum Form { kPlain, kSlope, kIntercept };
struct Shown {
    bool popup;
    int control;
    Form form;
};
inline const Shown kShown[16] = {
    {false, PANEL_NUMPower, kPlain},       {false, PANEL_NUMRs232Mode, kPlain},
    {false, PANEL_NUMVideoThreshold, kPlain}, {false, PANEL_NUMAnaMode, kPlain},
    {false, PANEL_NUMPolarity, kPlain},    {false, PANEL_NUMEvalMode, kPlain},
    {false, PANEL_NEDITEdgeLeft, kPlain},  {false, PANEL_NEDITEdgeRight, kPlain},
    {false, PANEL_NEDITTeach, kPlain},     {false, PANEL_NEDITTolerance, kPlain},
    {true, POPUP_NUMGain, kPlain},         {false, PANEL_NUMEvalHardware, kPlain},
    {true, POPUP_NUMSlope, kSlope},        {true, POPUP_NUMIntersect, kIntercept},
    {true, POPUP_NEDITPixBeg, kPlain},     {true, POPUP_NEDITPixEnd, kPlain},
};

inline Words PanelWords() {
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
inline void ShowWords(const Words &w) {
    for (int i = 0; i < 16; ++i) {
        const Shown &s = kShown[i];
        double v = w[i];
        if (s.form == kSlope) v /= 128.0;
        if (s.form == kIntercept) v -= 10000.0;
        SetCtrlVal(s.popup ? pPopup : pHandle, s.control, v);
    }
}

inline unsigned short Readout(int control) {
    unsigned short v = 0;
    GetCtrlVal(pHandle, control, &v);
    return v;
}

inline Words DataWords(const QByteArray &frame) {
    Words w;
    for (int i = 0; i < 16; ++i) w << WordAt(frame, 4 + 2 * i);
    return w;
}

// Every frame the program has put on the line so far, read or not yet read
// by the peer.
inline QList<QByteArray> Written(PtyPeer &peer) {
    QList<QByteArray> frames = peer.requests;
    const QByteArray rest = peer.readNow();
    for (int at = 0; at + 36 <= rest.size(); at += 36) frames << rest.mid(at, 36);
    peer.requests = frames;
    return frames;
}
inline QList<int> Commands(PtyPeer &peer) {
    QList<int> commands;
    for (const QByteArray &f : Written(peer)) commands << WordAt(f, 2);
    return commands;
}

// How a user sets a button off.
enum How { kMouseClick, kMousePress, kSpaceKey, kScreenReader };

// Space on the button that has the keyboard focus; the screen reader's
// "press" action. Both return once the button's click has been handled.
inline bool Activate(int control, How how) {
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

inline void WriteText(const QString &path, const QByteArray &text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(text), text.size());
}
inline QByteArray ReadText(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
inline QByteArray NumberLines(const Words &w) {
    QByteArray text;
    for (quint16 v : w) text += QByteArray::number(v) + '\n';
    return text;
}
// The numbers of a parameter file, in order; empty when it holds anything else.
inline Words FileWords(const QString &path) {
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

struct TransferBench {
    static void showPanels() {
        QVERIFY(ShowProgramPanels());
        QWidget *panel = GetPanelWidget(pHandle);
        panel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(panel));
    }

    void setUp() {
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
        QCOMPARE(OpenPortAsProgram(com), 0);
    }

    void tearDown() {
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
    // shows "Line Ok!" while the text kept from the read is kGetOk.
    void showAfterSensorRead() {
        peer->answer = [](const QByteArray &request) {
            return WordAt(request, 2) == 2 ? AnswerFrame(0x00AA, 2, kOther) : QByteArray();
        };
        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);
        QCOMPARE(StatusText(), kGetOk);
        QTest::mouseClick(Button(PANEL_BTNSend), Qt::LeftButton);
        QCOMPARE(StatusText(), kLineOk);
        QCOMPARE(Commands(*peer), QList<int>({2, 1}));
    }

    std::unique_ptr<QTemporaryDir> tmp;
    std::unique_ptr<PtyPeer> peer;
};

}  // namespace parameter_bench
using namespace parameter_bench;
