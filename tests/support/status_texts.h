// The texts of the status box the tests check, in one place, and a check
// that texts were shown in a given order. The StatusTexts recorder below
// notes every text the status box shows, also one replaced before the next
// pass of events. The program sets it with the line edit's own signals
// blocked, so the texts are taken from the edit's text control inside it. A
// test that uses the recorder lists this header among its sources (it has a
// slot); one that only takes the texts need not.
#pragma once

#include "platform/observe.h"
#include "shell/RUZUROZezud20.h"

#include <QMetaMethod>
#include <QObject>
#include <QStringList>
#include <QString>
#include <QWidget>

// Link check and connect sequence.
inline const QString kInitPort = QStringLiteral("Init COM-Port ...");
inline const QString kEchoOk = QStringLiteral("Echo Check - Line Ok!");
inline const QString kBadSync = QStringLiteral("read error - not sync byte 0xAA!");
inline const QString kTimeout = QStringLiteral("Timeout-RS-232...");
inline const QString kHardwareError = QStringLiteral("Error reading HARDWARE-info!");
inline const QString kFirmwareWaiting = QStringLiteral("Waiting for firmware info ...");
inline const QString kFirmwareTimeout = QStringLiteral("Timeout - reading firmware info!");
inline const QString kFirmwareError = QStringLiteral("Error reading firmware-info!");
// Get, Send, teach and analog-output reset.
inline const QString kGetWaiting = QStringLiteral("Waiting for parameter-frame ...");
inline const QString kGetOk = QStringLiteral("Parameter-frame received! - Line Ok!");
inline const QString kTransmit = QStringLiteral("Transmit...");
inline const QString kLineOk = QStringLiteral("Line Ok!");
inline const QString kTaught = QStringLiteral("New setpoint value teached!");
inline const QString kResetWaiting = QStringLiteral("Reset Max/Min values...");
inline const QString kResetOk = QStringLiteral("Reset of analog-output Max/Min OK!");
// Run and video loops.
inline const QString kLineTimeout = QStringLiteral("Timeout RS232-Line!");
inline const QString kWaiting64 = QStringLiteral("Waiting for Data[64] ...");
inline const QString kReceived64 = QStringLiteral("Data[64] block received!");
inline const QString kTimeout64 = QStringLiteral("Timeout-RS-232 while reading 64 data-words!");
inline const QString kWaiting256 = QStringLiteral("Waiting for Data[256] ...");
inline const QString kReceived256 = QStringLiteral("Data[256] block received!");
inline const QString kTimeout256 = QStringLiteral("Timeout-RS-232 while reading 256 data-words!");
// Calibration mode.
inline const QString kCalibrationOn = QStringLiteral("Calibration activated!");
inline const QString kCalibrationStopped = QStringLiteral("Calibration stopped successfully!");
inline const QString kCalibrationBusy = QStringLiteral("Line busy - calibration command not sent!");
inline const QString kCalibrationSet = QStringLiteral("New Calibration values in activated in RAM!");

// True when `expected` appear in `seen` in this order, others between them.
inline bool InOrder(const QStringList &seen, const QStringList &expected) {
    qsizetype at = 0;
    for (const QString &text : seen)
        if (at < expected.size() && text == expected[at]) ++at;
    return at == expected.size();
}

class StatusTexts : public QObject {
    Q_OBJECT
public:
    StatusTexts() {
        for (QObject *child : GetCtrlWidget(ravor::pHandle, ravor::PANEL_STATUS)->children()) {
            const int signal = child->metaObject()->indexOfSignal("textChanged(QString)");
            if (signal < 0) continue;
            connected_ = connect(child, child->metaObject()->method(signal), this,
                                 metaObject()->method(metaObject()->indexOfSlot("seen(QString)")));
            break;
        }
    }
    bool valid() const { return bool(connected_); }

    QStringList texts;

private slots:
    void seen(const QString &text) {
        if (texts.isEmpty() || texts.last() != text) texts << text;
    }

private:
    QMetaObject::Connection connected_;
};
