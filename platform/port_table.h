// Which device is port n: the n-th entry of RAVOR_PORTS (device paths
// separated by ':') when that variable is set, else the n-th serial device
// the system reports; on Windows port n is COMn.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class ComTransport;

struct PortEntry {
    int number;      // 1 for the first port
    QString device;  // path or system name
    QString label;   // what the port selector shows
};

std::vector<PortEntry> PortTable();

// The device of port n; empty when the table has no such port.
QString PortDevice(int number);

// A port the program makes itself instead of finding it on the system, such
// as a test's fake port (fake_port.h): port `number` then opens through
// `make`, whatever device the table names for that number. It has no device
// name, so no name a user gives (RAVOR_PORTS, a path passed to OpenComConfig)
// reaches it, and it never shows in PortTable(), the COM-port selector's
// list. An empty `make` gives the number back to the table; the port already
// open stays open until closed.
using PortMaker = std::function<std::unique_ptr<ComTransport>()>;
void SetMadePort(int number, PortMaker make);

// The maker of port `number`; empty for a port of the table.
PortMaker MadePort(int number);
