// Loads the program's real panels (offscreen) as start-up does, once per
// test program, and points the port table at the given devices.
#pragma once

#include "platform/observe.h"
#include "platform/userint.h"
#include "shell/RUZUROZezud20.h"

#include <QAbstractSpinBox>
#include <QByteArray>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTest>

inline bool LoadProgramPanels() {
    using namespace ravor;
    static bool loaded = false;
    if (!loaded) {
        RegisterPanelNames();
        pHandle = LoadPanel(0, kPanelFile, kMainPanelResource);
        pPopup = LoadPanel(0, kPanelFile, kPopupPanelResource);
        loaded = pHandle > 0 && pPopup > 0;
        if (loaded) InitVars();
    }
    return loaded;
}

// Loads the panels and shows the main panel, as a user sees it.
inline bool ShowProgramPanels() {
    if (!LoadProgramPanels()) return false;
    DisplayPanel(ravor::pHandle);
    return QTest::qWaitForWindowExposed(GetPanelWidget(ravor::pHandle));
}

// The widget and the state of a main-panel control.
inline QWidget *Button(int id) { return GetCtrlWidget(ravor::pHandle, id); }
inline int Dimmed(int id) {
    int dimmed = -1;
    GetCtrlAttribute(ravor::pHandle, id, ATTR_DIMMED, &dimmed);
    return dimmed;
}
inline int Visible(int id) {
    int visible = -1;
    GetCtrlAttribute(ravor::pHandle, id, ATTR_VISIBLE, &visible);
    return visible;
}

// Types a value into a numeric box and commits it, as a user does.
inline void TypeInto(int panel, int control, int value) {
    auto *box = qobject_cast<QAbstractSpinBox *>(GetCtrlWidget(panel, control));
    QVERIFY(box);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QString::number(value));
    QTest::keyClick(box, Qt::Key_Return);
}
// The same on the main panel.
inline void Type(int control, int value) { TypeInto(ravor::pHandle, control, value); }

// Where bar-graph cursor n stands: (x, height).
inline QPointF BarCursor(int n) {
    double x = -1, y = -1;
    GetGraphCursor(ravor::pHandle, ravor::PANEL_BARGRAPH, n, &x, &y);
    return QPointF(x, y);
}

inline void UsePorts(const QStringList &devices) {
    qputenv("RAVOR_PORTS", devices.join(':').toLocal8Bit());
}

inline QString StatusText() {
    char text[256] = {};
    GetCtrlVal(ravor::pHandle, ravor::PANEL_STATUS, text, sizeof text);
    return QString::fromLatin1(text);
}
