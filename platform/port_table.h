// Which device is port n: the n-th entry of RAVOR_PORTS (device paths or
// remote port URLs, port_name.h, separated by ':') when that variable is
// set, else the n-th serial device the system reports; on Windows port n is
// COMn. Ports the user named (PortNumberForName) follow.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class ComTransport;

struct PortEntry {
    int number;      // 1 for the first port
    QString device;  // path, system name or remote port URL
    QString label;   // what the port selector shows
};

std::vector<PortEntry> PortTable();

// The device of port n; empty when the table has no such port.
QString PortDevice(int number);
// The devices of many ports from one reading of the table (which lists the
// system's serial devices each time it is read).
std::vector<QString> PortDevices(const std::vector<int> &numbers);

// The port number of a port named by the user (a number as the selector numbers
// them, a device path, or a remote port URL): a table entry with that name, or a
// new entry after the others; 0 when the name names no port (then *why says why).
// A number from 1 to kComMaxPort (rs232.h) is that port, listed or not (its
// opening says when it is absent); a name is looked for among the table's
// devices, so it never reaches a made port (SetMadePort), and a new entry
// takes no made port's number. A new entry keeps its number for the rest of
// the run, ahead of a system port that comes to have the same number later.
int PortNumberForName(const QString &name, QString *why = nullptr);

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
