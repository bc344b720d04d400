// Loads the program's real panels (offscreen) as start-up does, once per
// test program, and points the port table at the given devices.
#pragma once

#include "platform/userint.h"
#include "shell/RUZUROZezud20.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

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

inline void UsePorts(const QStringList &devices) {
    qputenv("RAVOR_PORTS", devices.join(':').toLocal8Bit());
}

inline QString StatusText() {
    char text[256] = {};
    GetCtrlVal(ravor::pHandle, ravor::PANEL_STATUS, text, sizeof text);
    return QString::fromLatin1(text);
}
