#include "platform/port_table.h"

#include <QSerialPortInfo>
#include <QtGlobal>

#include <algorithm>
#include <map>

std::vector<PortEntry> PortTable() {
    std::vector<PortEntry> table;
    const QString configured = qEnvironmentVariable("RAVOR_PORTS");
    if (!configured.isEmpty()) {
        int n = 0;
        for (const QString &device : configured.split(':', Qt::KeepEmptyParts)) {
            ++n;
            if (!device.isEmpty()) table.push_back({n, device, QStringLiteral("COM%1  %2").arg(n).arg(device)});
        }
        return table;
    }
#ifdef Q_OS_WIN
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        bool ok = false;
        const int n = info.portName().mid(3).toInt(&ok);
        if (info.portName().startsWith(QLatin1String("COM")) && ok && n > 0)
            table.push_back({n, info.portName(), info.portName()});
    }
    std::sort(table.begin(), table.end(), [](const PortEntry &a, const PortEntry &b) { return a.number < b.number; });
#else
    QStringList devices;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) devices << info.systemLocation();
    devices.sort();
    int n = 0;
    for (const QString &device : devices) {
        ++n;
        table.push_back({n, device, QStringLiteral("COM%1  %2").arg(n).arg(device)});
    }
#endif
    return table;
}

QString PortDevice(int number) {
    for (const PortEntry &p : PortTable())
        if (p.number == number) return p.device;
    return {};
}

namespace {
std::map<int, PortMaker> &MadePorts() {
    static std::map<int, PortMaker> ports;
    return ports;
}
}  // namespace

void SetMadePort(int number, PortMaker make) {
    if (make) MadePorts()[number] = std::move(make);
    else MadePorts().erase(number);
}

PortMaker MadePort(int number) {
    const auto it = MadePorts().find(number);
    return it != MadePorts().end() ? it->second : PortMaker{};
}
