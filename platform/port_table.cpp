/*
 * Gives ports their COM numbers and finds numbers for names. PortTable builds the list anew on
 * each call, from RAVOR_PORTS if it is set and else from the system, and lays the ports in
 * NamedPorts over it. PortNumberForName searches that list and adds a name it does not find to
 * NamedPorts, so later tables include it. MadePorts is a separate map from numbers to makers: its
 * entries are not added to the table, but their numbers are not given to named ports.
 */
#include "platform/port_table.h"

#include "platform/port_name.h"
#include "platform/rs232.h"

#include <QSerialPortInfo>
#include <QtGlobal>

#include <algorithm>
#include <map>

namespace {
// Ports the user named that the table did not list, by number.
std::map<int, QString> &NamedPorts() {
    static std::map<int, QString> ports;
    return ports;
}

QString PortLabel(int number, const QString &device) { return QStringLiteral("COM%1  %2").arg(number).arg(device); }

std::vector<PortEntry> ConfiguredOrSystemPorts() {
    std::vector<PortEntry> table;
    const QString configured = qEnvironmentVariable("RAVOR_PORTS");
    if (!configured.isEmpty()) {
        int n = 0;
        for (const QString &device : SplitPortList(configured)) {
            // Counted before the empty test, so gaps keep their numbers: "/dev/a::/dev/b" gives
            // COM1 and COM3.
            ++n;
            if (!device.isEmpty()) table.push_back({n, device, PortLabel(n, device)});
        }
        return table;
    }
#ifdef Q_OS_WIN
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        bool ok = false;
        // COM12 gives 12. The prefix is tested along with the result, since another name could
        // have digits from its fourth character on too.
        const int n = info.portName().mid(3).toInt(&ok);
        if (info.portName().startsWith(QLatin1String("COM")) && ok && n > 0)
            table.push_back({n, info.portName(), info.portName()});
    }
    std::sort(table.begin(), table.end(), [](const PortEntry &a, const PortEntry &b) { return a.number < b.number; });
#else
    QStringList devices;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) devices << info.systemLocation();
    // The numbers follow this order, so they do not depend on how the system lists the devices. It
    // compares text, which puts ttyS10 before ttyS2, and a device added in between moves the later
    // ones up.
    devices.sort();
    int n = 0;
    for (const QString &device : devices) {
        ++n;
        table.push_back({n, device, PortLabel(n, device)});
    }
#endif
    return table;
}

// A device path or system name as a user writes one (the device need not
// be there yet).
bool LooksLikeDevice(const QString &name) {
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return true;
    if (!name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) return false;
    bool number = false;
    name.mid(3).toInt(&number);
    // "COM" alone fails here, as an empty text is no number.
    return number;
}
}  // namespace

std::vector<PortEntry> PortTable() {
    std::vector<PortEntry> table = ConfiguredOrSystemPorts();
    for (const auto &[number, device] : NamedPorts()) {
        // A named port keeps its number even if a listed port has since come to hold it; the
        // listed one is dropped, so that a number stands for one device.
        table.erase(std::remove_if(table.begin(), table.end(), [n = number](const PortEntry &p) { return p.number == n; }),
                    table.end());
        table.push_back({number, device, PortLabel(number, device)});
    }
    // PortNumberForName relies on this order when it takes the highest number from the table's
    // end.
    std::sort(table.begin(), table.end(), [](const PortEntry &a, const PortEntry &b) { return a.number < b.number; });
    return table;
}

QString PortDevice(int number) {
    for (const PortEntry &p : PortTable())
        if (p.number == number) return p.device;
    return {};
}

std::vector<QString> PortDevices(const std::vector<int> &numbers) {
    // One table answers for the whole list, where PortDevice would build a new one for each
    // number. Unknown numbers give an empty string, so the result lines up with numbers.
    const std::vector<PortEntry> table = PortTable();
    std::vector<QString> devices;
    for (int number : numbers) {
        const auto entry = std::find_if(table.begin(), table.end(), [number](const PortEntry &p) { return p.number == number; });
        devices.push_back(entry != table.end() ? entry->device : QString());
    }
    return devices;
}

// Returns 0 for failure, which cannot be mistaken for a port, since numbers start at 1.
int PortNumberForName(const QString &name, QString *why) {
    auto none = [why](const QString &reason) {
        if (why) *why = reason;
        return 0;
    };
    const QString n = name.trimmed();
    if (n.isEmpty()) return none(QStringLiteral("no port named"));
    // A plain number is checked for its range but not looked up, so it may name a port the table
    // does not list.
    if (std::all_of(n.begin(), n.end(), [](QChar c) { return c.isDigit(); })) {
        bool ok = false;
        const int number = n.toInt(&ok);
        if (!ok || number < 1 || number > kComMaxPort)
            return none(QStringLiteral("%1: port numbers run from 1 to %2").arg(n).arg(kComMaxPort));
        return number;
    }
    if (IsRemotePortName(n)) {
        QString reason;
        // With a null address this checks the form of the URL alone.
        if (!ParseRemotePortName(n, nullptr, &reason)) return none(reason);
    } else if (!LooksLikeDevice(n)) {
        return none(QStringLiteral("%1: not a port number, device path or remote port "
                                   "(socket://HOST:PORT, tcp://HOST:PORT, rfc2217://HOST:PORT)")
                        .arg(n));
    }
    const std::vector<PortEntry> table = PortTable();
    // A match whose number has a maker is passed over, and the name goes on to get a number of its
    // own.
    for (const PortEntry &p : table)
        if (SamePortName(p.device, n) && !MadePort(p.number)) return p.number;
    // Counts on from the highest number and leaves gaps alone: after 1 and 3 comes 4, or 5 if 4
    // has a maker.
    int next = table.empty() ? 1 : table.back().number + 1;
    while (next <= kComMaxPort && MadePort(next)) ++next;
    if (next > kComMaxPort) return none(QStringLiteral("%1: no port number left for it").arg(n));
    // From here on PortTable lists the name, so asking for it again finds this number in the loop
    // above.
    NamedPorts()[next] = n;
    return next;
}

namespace {
std::map<int, PortMaker> &MadePorts() {
    static std::map<int, PortMaker> ports;
    return ports;
}
}  // namespace

void SetMadePort(int number, PortMaker make) {
    // An empty maker removes the number's entry instead of being stored.
    if (make) MadePorts()[number] = std::move(make);
    else MadePorts().erase(number);
}

PortMaker MadePort(int number) {
    // Uses find because operator[] would add an empty entry for each number asked about.
    const auto it = MadePorts().find(number);
    return it != MadePorts().end() ? it->second : PortMaker{};
}
