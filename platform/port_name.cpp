/*
 * Tells remote port URLs from device names, takes them apart, compares them and splits lists of
 * them. SchemeAt is the common first step and matches prefixes without case. ParseRemotePortName
 * is strict and gives a reason for what it refuses, while SplitPortList uses the lenient UrlEnd,
 * which just looks for where a URL stops. A malformed URL can therefore come out of a list as an
 * entry and fail when it is parsed.
 */
#include "platform/port_name.h"

#include <QHostAddress>

#include <array>

namespace {
struct Scheme {
    const char *prefix;
    RemoteProtocol protocol;
};
constexpr std::array<Scheme, 3> kSchemes{{
    {"socket://", RemoteProtocol::kRawTcp},
    {"tcp://", RemoteProtocol::kRawTcp},
    {"rfc2217://", RemoteProtocol::kRfc2217},
}};

// The result points into the constant table, so there is nothing to free; null means that no
// scheme begins at this place.
const Scheme *SchemeAt(const QString &text, qsizetype at) {
    for (const Scheme &s : kSchemes)
        if (QStringView(text).mid(at).startsWith(QLatin1String(s.prefix), Qt::CaseInsensitive)) return &s;
    return nullptr;
}

bool IsHostNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('_');
}

// Where the URL that begins at `at` ends in a list: after the host (its
// brackets kept whole) and, when a ':' and digits follow, after the port.
qsizetype UrlEnd(const QString &list, qsizetype at, const Scheme &scheme) {
    // Starts behind the prefix, whose own ':' would otherwise end the entry.
    qsizetype i = at + qsizetype(qstrlen(scheme.prefix));
    if (i < list.size() && list[i] == QLatin1Char('[')) {
        const qsizetype close = list.indexOf(QLatin1Char(']'), i);
        // A bracket that is not closed takes the rest of the list into this entry.
        i = close < 0 ? list.size() : close + 1;
    }
    while (i < list.size() && list[i] != QLatin1Char(':')) ++i;
    if (i >= list.size()) return i;
    qsizetype digits = i + 1;
    while (digits < list.size() && list[digits].isDigit()) ++digits;
    const bool portFollows = digits > i + 1 && (digits == list.size() || list[digits] == QLatin1Char(':'));
    return portFollows ? digits : i;
}
}  // namespace

bool IsRemotePortName(const QString &name) { return SchemeAt(name, 0) != nullptr; }

bool ParseRemotePortName(const QString &name, RemotePortAddress *address, QString *why) {
    auto fail = [why, &name](const QString &reason) {
        if (why) *why = QStringLiteral("%1: %2 (expected socket://HOST:PORT, tcp://HOST:PORT or rfc2217://HOST:PORT)")
                            .arg(name, reason);
        return false;
    };
    const Scheme *scheme = SchemeAt(name, 0);
    if (!scheme) return fail(QStringLiteral("not a remote port"));
    const QString rest = name.mid(qsizetype(qstrlen(scheme->prefix)));
    QString host;
    qsizetype colon = -1;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0) return fail(QStringLiteral("no ']' after the IPv6 address"));
        host = rest.mid(1, close - 1);
        QHostAddress ip;
        if (!ip.setAddress(host) || ip.protocol() != QAbstractSocket::IPv6Protocol)
            return fail(QStringLiteral("no IPv6 address in the brackets"));
        // The port's ':' must follow the bracket directly; those inside the address are already
        // passed.
        colon = close + 1;
        if (colon >= rest.size() || rest[colon] != QLatin1Char(':')) return fail(QStringLiteral("no port"));
    } else {
        // With the last ':' taken as the port's, an earlier one stays in the host and is refused
        // below, as happens to an IPv6 address without brackets.
        colon = rest.lastIndexOf(QLatin1Char(':'));
        if (colon < 0) return fail(QStringLiteral("no port"));
        host = rest.left(colon);
        for (QChar c : host)
            if (!IsHostNameChar(c)) return fail(QStringLiteral("'%1' in the host name").arg(c));
    }
    if (host.isEmpty()) return fail(QStringLiteral("no host"));
    const QString digits = rest.mid(colon + 1);
    bool ok = !digits.isEmpty();
    // Checked one by one because toUInt alone would accept spaces around the number; toUInt then
    // catches overflow.
    for (QChar c : digits) ok = ok && c.isDigit();
    const uint port = ok ? digits.toUInt(&ok) : 0;
    if (!ok || port < 1 || port > 65535) return fail(QStringLiteral("the port must be a number from 1 to 65535"));
    // Written on success alone; a caller may pass null just to check the form.
    if (address) *address = {scheme->protocol, host, static_cast<quint16>(port)};
    return true;
}

bool SamePortName(const QString &a, const QString &b) {
    RemotePortAddress x, y;
    // A malformed URL fails to parse and so is compared like a device path, exactly and with case.
    const bool remoteA = ParseRemotePortName(a, &x), remoteB = ParseRemotePortName(b, &y);
    if (remoteA != remoteB) return false;
    if (!remoteA) return a == b;
    return x.protocol == y.protocol && x.port == y.port && x.host.compare(y.host, Qt::CaseInsensitive) == 0;
}

QStringList SplitPortList(const QString &list) {
    QStringList entries;
    qsizetype at = 0;
    for (;;) {
        const Scheme *scheme = SchemeAt(list, at);
        const qsizetype end = scheme ? UrlEnd(list, at, *scheme) : list.indexOf(QLatin1Char(':'), at);
        if (end < 0 || end >= list.size()) {
            entries << list.mid(at);
            return entries;
        }
        entries << list.mid(at, end - at);
        at = end + 1;  // past the ':' between entries
    }
}
