// Naming ports: remote port URLs, RAVOR_PORTS lists with URLs in them, and
// the port number a user's name gives.
#include "platform/com_transport.h"
#include "platform/port_name.h"
#include "platform/port_table.h"
#include "platform/rs232.h"

#include <QtTest>

// The tests share state of the process: the RAVOR_PORTS variable, and the entries that naming a
// port adds for the rest of the run. The function that adds entries therefore comes last; before
// it, the table holds just what the variable lists.
class PortNamesTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function, also a failed one, so a list set in one does not reach the
    // next.
    void cleanup() { qunsetenv("RAVOR_PORTS"); }

    void parsesRemotePortUrls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("remote");  // IsRemotePortName
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("why");  // part of the reason when not valid
        const int raw = int(RemoteProtocol::kRawTcp), rfc = int(RemoteProtocol::kRfc2217);
        QTest::newRow("socket") << "socket://10.0.0.5:4001" << true << true << raw << "10.0.0.5" << 4001 << "";
        QTest::newRow("tcp") << "tcp://serial-box.local:1" << true << true << raw << "serial-box.local" << 1 << "";
        // The brackets mark where the address ends and are not part of the host that comes out.
        QTest::newRow("rfc2217, IPv6") << "rfc2217://[::1]:65535" << true << true << rfc << "::1" << 65535 << "";
        // The scheme is recognised in any case, while the host keeps the case it was typed in.
        QTest::newRow("scheme in capitals") << "RFC2217://Box_2:2217" << true << true << rfc << "Box_2" << 2217 << "";
        QTest::newRow("device path") << "/dev/ttyUSB0" << false << false << 0 << "" << 0 << "not a remote port";
        QTest::newRow("other scheme") << "telnet://h:23" << false << false << 0 << "" << 0 << "not a remote port";
        QTest::newRow("no port") << "socket://box" << true << false << 0 << "" << 0 << "no port";
        // With both host and port absent the port is the one reported; the next row, which has a
        // port, gets the complaint about the host.
        QTest::newRow("nothing") << "socket://" << true << false << 0 << "" << 0 << "no port";
        QTest::newRow("no host") << "socket://:4001" << true << false << 0 << "" << 0 << "no host";
        QTest::newRow("port 0") << "socket://box:0" << true << false << 0 << "" << 0 << "1 to 65535";
        // One past the largest 16-bit port number, next to the valid 65535 above.
        QTest::newRow("port too big") << "socket://box:65536" << true << false << 0 << "" << 0 << "1 to 65535";
        QTest::newRow("a path after the port") << "socket://box:4001/x" << true << false << 0 << "" << 0
                                               << "1 to 65535";
        QTest::newRow("a path in the host") << "socket://box/x:1" << true << false << 0 << "" << 0 << "'/'";
        QTest::newRow("a space in the host") << "socket://my box:1" << true << false << 0 << "" << 0 << "' '";
        // Without brackets this could be host ::1 with port 4001 or the address ::1:4001 with no
        // port, so it is refused rather than guessed at.
        QTest::newRow("IPv6 without brackets") << "socket://::1:4001" << true << false << 0 << "" << 0 << "':'";
        QTest::newRow("unclosed bracket") << "socket://[::1:4001" << true << false << 0 << "" << 0 << "']'";
        QTest::newRow("IPv4 in brackets") << "socket://[1.2.3.4]:1" << true << false << 0 << "" << 0 << "IPv6";
        QTest::newRow("no ':' after the bracket") << "rfc2217://[::1]4001" << true << false << 0 << "" << 0
                                                  << "no port";
    }
    void parsesRemotePortUrls() {
        QFETCH(QString, name);
        QFETCH(bool, remote);
        QFETCH(bool, valid);
        QFETCH(QString, why);
        QCOMPARE(IsRemotePortName(name), remote);
        RemotePortAddress address;
        QString reason;
        QCOMPARE(ParseRemotePortName(name, &address, &reason), valid);
        // The protocol, host and port columns of invalid rows are fillers, so they are fetched
        // only here.
        if (valid) {
            QFETCH(int, protocol);
            QFETCH(QString, host);
            QFETCH(int, port);
            QCOMPARE(int(address.protocol), protocol);
            QCOMPARE(address.host, host);
            QCOMPARE(int(address.port), port);
        } else {
            // A reason has to start with the name as typed and show a form that would be accepted,
            // besides naming the particular fault.
            QVERIFY2(reason.startsWith(name + ": ") && reason.contains(why) && reason.contains("rfc2217://HOST:PORT"),
                     qPrintable(reason));
        }
    }

    void comparesPortNames_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("one path") << "/dev/ttyS0" << "/dev/ttyS0" << true;
        QTest::newRow("two paths") << "/dev/ttyS0" << "/dev/ttyS1" << false;
        // Two schemes for the same raw protocol and a host in another case still mean one port,
        // whereas the next row differs in protocol alone and is another port.
        QTest::newRow("socket and tcp") << "socket://Box:4001" << "tcp://box:4001" << true;
        QTest::newRow("raw and rfc2217") << "socket://box:4001" << "rfc2217://box:4001" << false;
        QTest::newRow("other port") << "socket://box:4001" << "socket://box:4002" << false;
        // A URL counts only at the start of a name; further in, it is part of a path.
        QTest::newRow("path and URL") << "socket://box:4001" << "/dev/socket://box:4001" << false;
        // Names that do not parse have no address to compare, but equal text still makes them
        // equal.
        QTest::newRow("malformed URLs by text") << "socket://box" << "socket://box" << true;
    }
    void comparesPortNames() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(SamePortName(a, b), same);
        // Asked both ways round, since the answer must not depend on the order of the arguments.
        QCOMPARE(SamePortName(b, a), same);
    }

    // A URL's own ':' do not split a list; everything else does.
    void splitsPortLists_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("paths") << "/dev/ttyUSB0:/dev/ttyS0" << QStringList{"/dev/ttyUSB0", "/dev/ttyS0"};
        // Of the three ':' here only the first separates entries; the others belong to the scheme
        // and to the port number.
        QTest::newRow("path and URL") << "/dev/ttyUSB0:socket://10.0.0.5:4001"
                                      << QStringList{"/dev/ttyUSB0", "socket://10.0.0.5:4001"};
        QTest::newRow("three URLs") << "socket://a:1:tcp://b:2:RFC2217://c:3"
                                    << QStringList{"socket://a:1", "tcp://b:2", "RFC2217://c:3"};
        QTest::newRow("IPv6 first") << "rfc2217://[::1]:4001:/dev/ttyS0"
                                    << QStringList{"rfc2217://[::1]:4001", "/dev/ttyS0"};
        // A port's number is its place in the list, so empty entries have to be kept, the one
        // after the last ':' included: four entries here, with the URL third.
        QTest::newRow("empty entries keep their places") << "a::socket://b:1:" << QStringList{"a", "", "socket://b:1", ""};
        // What follows the second ':' is a path and not a port number, so that ':' separates
        // entries.
        QTest::newRow("a URL without port ends at its host") << "socket://box:/dev/ttyS0"
                                                             << QStringList{"socket://box", "/dev/ttyS0"};
        // An empty list still gives one entry, an empty one, and not a list of none.
        QTest::newRow("nothing") << "" << QStringList{""};
    }
    void splitsPortLists() {
        QFETCH(QString, list);
        QFETCH(QStringList, entries);
        QCOMPARE(SplitPortList(list), entries);
    }

    // RAVOR_PORTS with URLs: each entry a port of the table, shown under its
    // URL, opened through the network (nothing listens at port 1 here).
    void tableListsRemotePorts() {
        // The places are 1 a device that does not exist, 2 a raw URL, 3 empty, 4 an IPv6 URL and 5
        // a URL without a port. The empty place gets no table entry but still uses up its number,
        // so four entries remain and the third of them is number 4.
        qputenv("RAVOR_PORTS", "/dev/ravor-none:socket://127.0.0.1:1::rfc2217://[::1]:1:socket://box");
        const std::vector<PortEntry> table = PortTable();
        QCOMPARE(table.size(), std::size_t{4});
        QCOMPARE(table[1].number, 2);
        QCOMPARE(table[1].device, QString("socket://127.0.0.1:1"));
        QCOMPARE(table[1].label, QString("COM2  socket://127.0.0.1:1"));
        QCOMPARE(table[2].number, 4);
        QCOMPARE(PortDevice(4), QString("rfc2217://[::1]:1"));
        // Four ways to fail, told apart by their codes: no such device, nobody listening, a URL
        // that does not parse, and a number without an entry. The malformed URL at 5 is listed
        // like the others and is turned down only when opened.
        QCOMPARE(OpenComConfig(1, "", 19200, 0, 8, 1, 4096, 4096), int(kComNoSerialPortFound));
        QCOMPARE(OpenComConfig(2, "", 19200, 0, 8, 1, 4096, 4096), int(kComRemoteRefused));
        QCOMPARE(OpenComConfig(5, "", 19200, 0, 8, 1, 4096, 4096), int(kComRemoteAddressInvalid));
        QCOMPARE(OpenComConfig(3, "", 19200, 0, 8, 1, 4096, 4096), int(kComInvalidPortNumber));
    }

    // The number of a port a user names: a number stands for itself within
    // the range, a name finds its table entry or becomes a new one after
    // the others (kept for the rest of the run), never a made port's.
    // Each step counts on the ones before it.
    void numbersPortsNamedByTheUser() {
        // Numbers 1, 2 and 4 are listed and 3 is an empty place, so the first new name below
        // becomes 5: new ports go after the last place and do not fill the gap.
        qputenv("RAVOR_PORTS", "/dev/ttyUSB0:socket://10.0.0.5:4001::rfc2217://[::1]:5000");
        // The factory returns no transport because nothing opens port 7 here; it only has to
        // occupy the number.
        SetMadePort(7, [] { return std::unique_ptr<ComTransport>(); });
        struct Step {
            const char *name;
            int number;
            const char *why;  // part of the reason for 0
        };
        // New names take 5 and 6, then 8 because 7 is made. Repeating a name, or writing it with
        // another scheme or case for the same address, gives the number it already has. Adding,
        // removing or reordering a step shifts the numbers expected after it.
        const Step steps[] = {
            {"2", 2, ""},
            {" 3 ", 3, ""},  // listed or not
            {"1000", kComMaxPort, ""},
            {"1001", 0, "from 1 to 1000"},
            {"0", 0, "from 1 to 1000"},
            {"99999999999", 0, "from 1 to 1000"},
            {"/dev/ttyUSB0", 1, ""},
            {"tcp://10.0.0.5:4001", 2, ""},
            {"SOCKET://10.0.0.5:4001", 2, ""},
            {"rfc2217://[::1]:5000", 4, ""},
            {"rfc2217://10.0.0.5:4001", 5, ""},  // another protocol: a new entry
            {"/dev/ttyV9", 6, ""},
            {"/dev/ttyV9", 6, ""},
            {"socket://box:4001", 8, ""},  // 7 is made
            {"tcp://BOX:4001", 8, ""},
            {"socket://box", 0, "no port"},
            {"socket://box:70000", 0, "1 to 65535"},
            {"ttyUSB0", 0, "not a port number, device path or remote port"},
            {"-1", 0, "not a port number"},
            {"", 0, "no port"},
        };
        // A number of 0 stands for a refused name, and only then is the reason checked.
        for (const Step &step : steps) {
            QString why;
            const int number = PortNumberForName(QString::fromUtf8(step.name), &why);
            QVERIFY2(number == step.number, qPrintable(QString("%1: %2 (%3)").arg(step.name).arg(number).arg(why)));
            if (number == 0) QVERIFY2(why.contains(step.why), qPrintable(QString("%1: %2").arg(step.name, why)));
        }
        // The reason may be left out. The call still adds its entry, which is why COM9 appears
        // among the labels below.
        QCOMPARE(PortNumberForName("/dev/ttyX"), 9);  // no reason wanted

        // The new entries are in the table, under their names, as the selector shows them.
        QCOMPARE(PortDevice(5), QString("rfc2217://10.0.0.5:4001"));
        QCOMPARE(PortDevice(6), QString("/dev/ttyV9"));
        // A made port has no device name, so the number gives an empty string.
        QCOMPARE(PortDevice(7), QString());
        QCOMPARE(PortDevice(8), QString("socket://box:4001"));
        QStringList labels;
        for (const PortEntry &p : PortTable()) labels << p.label;
        // COM3 and COM7 do not appear: one is an empty place in the list, the other a made port.
        QCOMPARE(labels, (QStringList{"COM1  /dev/ttyUSB0", "COM2  socket://10.0.0.5:4001", "COM4  rfc2217://[::1]:5000",
                                      "COM5  rfc2217://10.0.0.5:4001", "COM6  /dev/ttyV9", "COM8  socket://box:4001",
                                      "COM9  /dev/ttyX"}));
        // A named port keeps its number when the list changes under it.
        qputenv("RAVOR_PORTS", "/dev/a:/dev/b:/dev/c:/dev/d:/dev/e:/dev/f");
        // The new list has /dev/f in sixth place, but 6 was already given to /dev/ttyV9 and stays
        // with it.
        QCOMPARE(PortDevice(6), QString("/dev/ttyV9"));
        // Its own place being taken, /dev/f is numbered as a new name, after the 9 handed out
        // above.
        QCOMPARE(PortNumberForName("/dev/f"), 10);
        // Puts an empty factory in place of the one set at the start of this test.
        SetMadePort(7, {});
    }
};

// The port functions tested here need no widgets, so the program runs without a display.
QTEST_GUILESS_MAIN(PortNamesTest)
#include "test_port_names.moc"
