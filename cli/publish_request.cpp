/*
 * Checks the broker URL and the password file and turns them into what the publisher connects
 * with. Both functions report by text: an empty message means success, and any other is ready to
 * show to the user.
 */
#include "cli/publish_request.h"

#include <QFile>
#include <QUrl>

namespace ravor::cli {

namespace {
constexpr int kMqttPort = 1883;
constexpr int kMqttsPort = 8883;
constexpr qint64 kLongestPassword = 65535;  // what MQTT carries

// "" or why the prefix cannot begin every topic: MQTT's wildcards, an
// empty level, or '$', which the broker keeps for itself.
QString PrefixFault(const QString &prefix) {
    if (prefix.isEmpty()) return QStringLiteral("names no topic prefix (mqtt://HOST[:PORT]/PREFIX)");
    if (prefix.startsWith(QLatin1Char('$'))) return QStringLiteral("topic prefix must not begin with '$'");
    // Splitting keeps empty parts: "a//b" gives "a", "" and "b", and the middle one is refused.
    for (const QString &level : prefix.split(QLatin1Char('/')))
        if (level.isEmpty()) return QStringLiteral("topic prefix has an empty level");
    for (const QChar c : prefix)
        if (c == QLatin1Char('+') || c == QLatin1Char('#') || c.unicode() == 0)
            return QStringLiteral("topic prefix must not hold '+', '#' or NUL");
    return {};
}
}  // namespace

QString ReadBrokerUrl(const QString &text, PublishRequest *request) {
    // The URL is never repeated in a message: it might hold a password.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("mqtt") && scheme != QLatin1String("mqtts")))
        return QStringLiteral("--publish needs mqtt://HOST[:PORT]/PREFIX or mqtts://HOST[:PORT]/PREFIX");
    if (!url.userInfo().isEmpty())
        return QStringLiteral("--publish takes no user or password: give --mqtt-user and --mqtt-password-file");
    if (url.host().isEmpty()) return QStringLiteral("--publish names no broker host");
    if (url.hasQuery() || url.hasFragment()) return QStringLiteral("--publish takes no '?' or '#' part");
    // Without a port in the URL, port() gives -1, so only a written :0 is caught here.
    if (url.port() == 0) return QStringLiteral("--publish names port 0");
    // The broker is filled in before the prefix is checked, so *request is complete only when ""
    // comes back.
    request->broker.tls = scheme == QLatin1String("mqtts");
    request->broker.host = url.host();
    request->broker.port = url.port(request->broker.tls ? kMqttsPort : kMqttPort);
    // Decoding comes before the check, so a '+' written as %2B is refused too. "/plant/a/" becomes
    // "plant/a"; just one trailing slash is dropped, so "/a//" leaves "a/" and fails for its empty
    // level.
    QString prefix = url.path(QUrl::FullyDecoded).mid(1);
    if (prefix.endsWith(QLatin1Char('/'))) prefix.chop(1);
    if (const QString fault = PrefixFault(prefix); !fault.isEmpty()) return QStringLiteral("--publish: ") + fault;
    request->prefix = prefix;
    return {};
}

QByteArray ReadPasswordFile(const QString &path, QString *why) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("--mqtt-password-file '%1' cannot be read").arg(path);
        return {};
    }
    // Two bytes over the limit leave room for "\r\n" after a password of full length. A longer
    // line still yields more than 65535 bytes and is refused below instead of being cut short
    // unnoticed.
    QByteArray password = file.readLine(kLongestPassword + 2);
    while (password.endsWith('\n') || password.endsWith('\r')) password.chop(1);
    if (password.isEmpty()) *why = QStringLiteral("--mqtt-password-file '%1' holds no password").arg(path);
    else if (password.size() > kLongestPassword) *why = QStringLiteral("--mqtt-password-file '%1': password too long").arg(path);
    // Success is judged by *why, so the caller must pass it in empty.
    return why->isEmpty() ? password : QByteArray();
}

}  // namespace ravor::cli
