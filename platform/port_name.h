// Names a user gives ports: a device path (or COMn), or a port on a serial
// device server as a URL, in the forms engineers who script serial devices
// know from pyserial:
//   socket://HOST:PORT   raw TCP: the server passes the bytes through as
//   tcp://HOST:PORT      they are (the same)
//   rfc2217://HOST:PORT  Telnet with RFC 2217 COM-port control: the line
//                        settings are set on the server's side
// HOST is a host name, an IPv4 address or an IPv6 address in brackets.
#pragma once

#include <QString>
#include <QStringList>

enum class RemoteProtocol { kRawTcp, kRfc2217 };

struct RemotePortAddress {
    RemoteProtocol protocol = RemoteProtocol::kRawTcp;
    QString host;  // without brackets
    quint16 port = 0;
};

// True when the name begins with one of the URL schemes above (whether or
// not the rest is right).
bool IsRemotePortName(const QString &name);

// The address a remote port name gives; false, with the reason in *why,
// when the name is no such URL or a malformed one.
bool ParseRemotePortName(const QString &name, RemotePortAddress *address, QString *why = nullptr);

// Whether two names name the same port: the same device path, or URLs to
// the same server and port over the same protocol (socket:// and tcp:// are
// one; schemes and host names compare without case).
bool SamePortName(const QString &a, const QString &b);

// The entries of a list of port names separated by ':' (RAVOR_PORTS). A URL
// keeps its own ':' (socket://10.0.0.5:4001, rfc2217://[::1]:4001);
// empty entries are kept, so that the others keep their places.
QStringList SplitPortList(const QString &list);
