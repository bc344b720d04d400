#include "platform/startup_messages.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

QtMessageHandler previousHandler = nullptr;
std::vector<HeldMessage> &Held() {
    static std::vector<HeldMessage> held;
    return held;
}

void HoldMessage(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (type != QtFatalMsg) {
        Held().push_back({type, QByteArray(context.category ? context.category : ""), text});
        return;
    }
    // The first message names the cause ("could not connect to display :7"),
    // the fatal one only that no platform could start.
    const QString reason = Held().empty() ? text : Held().front().text;
    std::fprintf(stderr, "vivozi-ravor: no display to show the panels on (%s)\n",
                 qPrintable(reason.section(QLatin1Char('\n'), 0, 0).trimmed()));
    std::fflush(stderr);
    std::_Exit(-1);  // as when DISPLAY is unset; Qt would abort after this handler
}
}  // namespace

StartupMessageGuard::StartupMessageGuard() { previousHandler = qInstallMessageHandler(HoldMessage); }

StartupMessageGuard::~StartupMessageGuard() {
    qInstallMessageHandler(previousHandler);
    std::vector<HeldMessage> held;
    held.swap(Held());
    for (const HeldMessage &m : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
        qt_message_output(m.type, context, m.text);
    }
}
