// Which device is port n: the n-th entry of RAVOR_PORTS (device paths
// separated by ':') when that variable is set, else the n-th serial device
// the system reports; on Windows port n is COMn.
#pragma once

#include <QString>
#include <vector>

struct PortEntry {
    int number;      // 1 for the first port
    QString device;  // path or system name
    QString label;   // what the port selector shows
};

std::vector<PortEntry> PortTable();

// The device of port n; empty when the table has no such port.
QString PortDevice(int number);
