// The fake port: the port functions serve it as they serve a device, which
// the answer-frame fuzzer and the tests that drive the receive path rely on.
#include "platform/fake_port.h"
#include "platform/port_table.h"
#include "platform/rs232.h"
#include "platform/userint.h"

#include <QtTest>

#include <vector>

namespace {
constexpr int kPort = 7;

// What the notification saw: the bytes each run read, as it read them.
struct Seen {
    int readEach = 0;
    QList<QByteArray> blocks;
} seen;

void TakeBlock(int port, int eventMask, void *) {
    QCOMPARE(eventMask, int(LWRS_RECEIVE));
    QByteArray block(seen.readEach, '\0');
    block.resize(ComRd(port, block.data(), seen.readEach));
    seen.blocks << block;
}

int Open() { return OpenComConfig(kPort, "", 19200, 0, 8, 1, 4096, 4096); }
}  // namespace

class FakePortTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        seen = {};
        line = AddFakePort(kPort);
        QCOMPARE(Open(), 0);
        QVERIFY(line->isOpen());
    }
    void cleanup() {
        CloseCom(kPort);
        SetMadePort(kPort, {});
    }

    // Bytes put in reach the notification only while events are processed,
    // whenever at least its count waits, and what it reads is gone from the
    // port; the rest waits for more.
    void bytesReachTheNotificationAsFromADevice_data() {
        QTest::addColumn<int>("notifyCount");
        QTest::addColumn<QList<QByteArray>>("pieces");  // events are processed after each
        QTest::addColumn<QList<QByteArray>>("blocks");  // read by the notification, in all
        QTest::addColumn<int>("left");
        QTest::newRow("a group in pieces") << 4 << QList<QByteArray>{"ab", "c", "de"} << QList<QByteArray>{"abcd"} << 1;
        QTest::newRow("two groups at once") << 4 << QList<QByteArray>{"abcdefgh"}
                                            << QList<QByteArray>{"abcd", "efgh"} << 0;
        QTest::newRow("short of a group") << 4 << QList<QByteArray>{"abc"} << QList<QByteArray>{} << 3;
        QTest::newRow("a frame's count") << 36 << QList<QByteArray>{QByteArray(35, 'x'), "y"}
                                         << QList<QByteArray>{QByteArray(35, 'x') + "y"} << 0;
    }
    void bytesReachTheNotificationAsFromADevice() {
        QFETCH(int, notifyCount);
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QList<QByteArray>, blocks);
        QFETCH(int, left);
        seen.readEach = notifyCount;
        QCOMPARE(InstallComCallback(kPort, LWRS_RECEIVE, notifyCount, 0, TakeBlock, nullptr), 0);
        QByteArray all;
        for (const QByteArray &piece : pieces) {
            const qsizetype blocksBefore = seen.blocks.size();
            line->put(piece);
            all += piece;
            // Seen by the port functions at once, by the notification only later.
            QCOMPARE(seen.blocks.size(), blocksBefore);
            QByteArray peeked(64, '\0');
            const int waiting = GetInQLen(kPort);
            QCOMPARE(ComPeek(kPort, peeked.data(), 64), waiting);
            QCOMPARE(peeked.left(waiting), all.right(waiting));
            ProcessSystemEvents();
        }
        QCOMPARE(seen.blocks, blocks);
        QCOMPARE(GetInQLen(kPort), left);
        QCOMPARE(line->waiting(), left);
        QCOMPARE(line->bytesRead(), all.size() - left);
    }

    // The event loop's servicing alone delivers too (a waiting loop calls it
    // after each pass), and a removed notification is not called.
    void servicingDeliversUntilRemoved() {
        seen.readEach = 2;
        InstallComCallback(kPort, LWRS_RECEIVE, 2, 0, TakeBlock, nullptr);
        line->put("pq");
        ServiceComNotifications();
        QCOMPARE(seen.blocks, QList<QByteArray>{"pq"});
        InstallComCallback(kPort, 0, 2, 0, nullptr, nullptr);
        line->put("rs");
        ProcessSystemEvents();
        ServiceComNotifications();
        QCOMPARE(seen.blocks.size(), 1);
        QCOMPARE(GetInQLen(kPort), 2);
    }

    // What the program writes is on the wire at once and comes out in order.
    void writesComeBackOut() {
        QCOMPARE(ComWrt(kPort, "hello", 5), 5);
        QCOMPARE(ComWrt(kPort, "", 0), 0);
        QCOMPARE(GetOutQLen(kPort), 0);
        FlushOutQ(kPort);  // nothing queued: what was sent stays sent
        QCOMPARE(ComWrt(kPort, " you", 4), 4);
        QCOMPARE(line->takeWritten(), QByteArray("hello you"));
        QCOMPARE(line->takeWritten(), QByteArray());
    }

    // A read short of bytes returns what there is: nothing more can come
    // while it waits. Flushing, and closing, discard what waits; bytes put
    // into a closed port are lost.
    void readsFlushesAndClosing() {
        line->put("abcdef");
        char buffer[16] = {};
        QCOMPARE(ComRd(kPort, buffer, 2), 2);
        QCOMPARE(QByteArray(buffer, 2), QByteArray("ab"));
        QCOMPARE(ComRd(kPort, buffer, 16), 4);
        QCOMPARE(QByteArray(buffer, 4), QByteArray("cdef"));
        QCOMPARE(line->bytesRead(), 6);

        line->put("ghi");
        QCOMPARE(FlushInQ(kPort), 0);
        QCOMPARE(GetInQLen(kPort), 0);
        QCOMPARE(line->bytesDiscarded(), 3);
        line->put("jk");
        QCOMPARE(CloseCom(kPort), 0);
        QVERIFY(!line->isOpen());
        QCOMPARE(line->bytesDiscarded(), 5);
        line->put("lost");
        QCOMPARE(GetInQLen(kPort), int(kComPortNotOpen));
        QCOMPARE(ComRd(kPort, buffer, 1), int(kComPortNotOpen));

        // Opened again, it is the same line, empty.
        QCOMPARE(Open(), 0);
        QCOMPARE(line->waiting(), 0);
        line->put("m");
        QCOMPARE(ComRd(kPort, buffer, 1), 1);
        QCOMPARE(line->bytesRead(), 7);
    }

    // The fake is reached by its number only: no device name the user can
    // give leads to it (OpenComConfig, PortNumberForName), the port
    // selector's table does not list it, and the number given back opens
    // the table's device again.
    void reachedByItsNumberOnly() {
        qputenv("RAVOR_PORTS", "/dev/ravor-no-such-device");
        QCOMPARE(PortTable().size(), std::size_t{1});
        QCOMPARE(PortTable().front().number, 1);
        CloseCom(kPort);
        QCOMPARE(OpenComConfig(kPort, "/dev/ravor-no-such-device", 19200, 0, 8, 1, 4096, 4096), int(kComNoSerialPortFound));
        QVERIFY(!line->isOpen());
        QCOMPARE(Open(), 0);
        QVERIFY(line->isOpen());
        CloseCom(kPort);
        // A name the user gives finds the table's port, or a new number,
        // even when the table lists the device under the fake's number.
        QCOMPARE(PortNumberForName("/dev/ravor-no-such-device"), 1);
        qputenv("RAVOR_PORTS", "/dev/ravor-1:/dev/ravor-2:/dev/ravor-3:/dev/ravor-4:/dev/ravor-5:/dev/ravor-6:/dev/ravor-7");
        QCOMPARE(PortNumberForName("/dev/ravor-7"), kPort + 1);
        QCOMPARE(PortNumberForName("/dev/ravor-new"), kPort + 2);
        qputenv("RAVOR_PORTS", "/dev/ravor-no-such-device");
        SetMadePort(kPort, {});
        QCOMPARE(Open(), int(kComInvalidPortNumber));  // the table has no port 7
        QVERIFY(!line->isOpen());
        qunsetenv("RAVOR_PORTS");
    }

private:
    std::shared_ptr<FakePort> line;
};

QTEST_GUILESS_MAIN(FakePortTest)
#include "test_fake_port.moc"
