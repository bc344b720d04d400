// Every text the status box shows, also one replaced before the next pass
// of events. The program sets it with the line edit's own signals blocked,
// so the texts are taken from the edit's text control inside it. A test
// that uses it lists this header among its sources (it has a slot).
#pragma once

#include "platform/observe.h"
#include "shell/RUZUROZezud20.h"

#include <QMetaMethod>
#include <QObject>
#include <QStringList>
#include <QWidget>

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
