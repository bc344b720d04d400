/*
 * Accepts a port only as one to nine digits whose value lies from 1 to kComMaxPort.
 */
#include "cli/port_names.h"

#include "platform/rs232.h"

#include <QRegularExpression>

namespace ravor::cli {

int PortNumberOfName(const QString &name, QString *why) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (digits.match(name).hasMatch()) {
        // Nine digits at most keep toInt within an int; "007" gives port 7.
        const int n = name.toInt();
        if (n >= 1 && n <= kComMaxPort) return n;
    }
    if (why) *why = QStringLiteral("'%1' is no port: give a port number from 1 to %2").arg(name).arg(kComMaxPort);
    return 0;
}

}  // namespace ravor::cli
