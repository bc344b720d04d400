// What the tests of calibration on the popup panel share: the popup's
// controls as a user reads and works them, the procedure's state string,
// and a bench (a scripted sensor as port 1 that answers command 12 with the
// sensor's line words and command 8 with a run frame, the procedure reset)
// that each test program takes as a base beside QObject.
#pragma once

#include "calibration/popup.h"
#include "link/com232.h"
#include "live/gui.h"
#include "platform/observe.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "support/open_port.h"
#include "support/panel_fixture.h"
#include "support/pty_peer.h"

#include <QAbstractButton>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace calibration_bench {
using namespace ravor;

constexpr quint16 kAnswerSlope = 4257;      // 33.2578125 um/pixel
constexpr quint16 kAnswerIntercept = 9946;  // -54 um

inline QWidget *PopupCtrl(int id) { return GetCtrlWidget(pPopup, id); }
inline int PopupDimmed(int id) {
    int dimmed = -1;
    GetCtrlAttribute(pPopup, id, ATTR_DIMMED, &dimmed);
    return dimmed;
}
inline int PopupVal(int id) {
    int v = -1;
    GetCtrlVal(pPopup, id, &v);
    return v;
}
inline double PopupReal(int id) {
    double v = 0;
    GetCtrlVal(pPopup, id, &v);
    return v;
}
inline int MainVal(int id) {
    int v = -1;
    GetCtrlVal(pHandle, id, &v);
    return v;
}
inline bool PopupShown() { return GetPanelWidget(pPopup)->isVisible(); }
inline void ClickPopup(int id) { QTest::mouseClick(PopupCtrl(id), Qt::LeftButton); }
// A check box clicked as a user does: value change, then commit.
inline void ToggleCheck(int id) { qobject_cast<QAbstractButton *>(PopupCtrl(id))->click(); }

inline QByteArray RunFrame() {
    return AnswerFrame(protocol::kAnswerSync, 8, {300, 700, 400, 0, 0, 512, 100, 2, 10, 20, 0, 800, 200, 0});
}

// The six controls of the procedure, in the order the state strings give
// them: step 1 box, step 2 box, accept 1, accept 2, fit, save.
inline const int kProcedure[6] = {POPUP_CheckStep1, POPUP_CheckStep2, POPUP_ButtonAcceptObject1,
                           POPUP_ButtonAcceptObject2, POPUP_ButtonDoFit, POPUP_ButtonSaveCalValues};

// "dddddd|cc|ff": dimmed of the six, check marks of steps 1 and 2, flags 1
// and 2; '-' in an expected state means as before.
inline QString ProcedureState() {
    QString s;
    for (int id : kProcedure) s += QString::number(PopupDimmed(id));
    s += '|' + QString::number(PopupVal(POPUP_CheckStep1)) + QString::number(PopupVal(POPUP_CheckStep2));
    s += '|' + QString::number(flagstep1) + QString::number(flagstep2);
    return s;
}
inline void SetProcedureState(const QString &s) {
    for (int i = 0; i < 6; ++i) SetCtrlAttribute(pPopup, kProcedure[i], ATTR_DIMMED, s[i] == '1');
    SetCtrlVal(pPopup, POPUP_CheckStep1, s[7] == '1' ? 1 : 0);
    SetCtrlVal(pPopup, POPUP_CheckStep2, s[8] == '1' ? 1 : 0);
    flagstep1 = s[10] == '1';
    flagstep2 = s[11] == '1';
}
inline QString Resolve(const QString &expected, const QString &prior) {
    QString s = expected;
    for (int i = 0; i < s.size(); ++i)
        if (s[i] == '-') s[i] = prior[i];
    return s;
}

struct CalibrationBench {
    void setUp() {
        InitVars();
        DisplayPanel(pPopup);
        ResetProcedure();
        pixel[0] = 241;
        pixel[1] = 662;
        umeter[0] = 7960;
        umeter[1] = 21960;
        slopeval = 2.5;
        interval = 0.0;
        peer = std::make_unique<PtyPeer>();
        QVERIFY(peer->isOpen());
        UsePorts({peer->path()});
        QCOMPARE(OpenPortAsProgram(com), 0);
        statusAtRequest.clear();
        loopSeen = false;
        answerSensor();
    }

    void tearDown() {
        SetTimerSource({});
        stop_flag = 1;
        CloseCom(com);
        LineChanged();  // as the program closes a port: nothing of this test's line is awaited
        peer.reset();
    }

    // The peer answers command 12 with the sensor's line words, noting the
    // status box as the request arrives, and command 8 with a run frame.
    void answerSensor() {
        peer->answer = [this](const QByteArray &request) {
            const int command = WordAt(request, 2);
            if (command == 12) {
                statusAtRequest << StatusText();
                return AnswerFrame(protocol::kAnswerSync, 12, {kAnswerSlope, kAnswerIntercept});
            }
            return command == 8 ? RunFrame() : QByteArray();
        };
    }

    // Time stands still until the peer has the request, then jumps past the
    // limit; after many reads far ahead, so a wait never hangs.
    void jumpTimeOnRequest() {
        PtyPeer *p = peer.get();
        const qsizetype before = p->requests.size();
        auto reads = std::make_shared<int>(0);
        SetTimerSource([=] {
            if (++*reads > 200000) return 1e6;
            return p->requests.size() > before ? 10.0 + 2 * TIMEOUT : 10.0;
        });
    }

    // Stops a run loop the moment one runs, as the Stop button does.
    void stopStartedLoop(QTimer &timer) {
        loopSeen = false;
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (!LiveLoopRunning() || stop_flag != 0) return;
            loopSeen = true;
            QTest::mouseClick(Button(PANEL_BTNStop), Qt::LeftButton);
        });
        timer.start(1);
    }

    QList<int> Commands() {
        QList<int> commands;
        for (const QByteArray &f : peer->requests) commands << WordAt(f, 2);
        return commands;
    }

    std::unique_ptr<PtyPeer> peer;
    QStringList statusAtRequest;
    bool loopSeen = false;
};

}  // namespace calibration_bench
using namespace calibration_bench;
