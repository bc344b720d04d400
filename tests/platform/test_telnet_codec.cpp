// The Telnet / RFC 2217 client codec on its own: what it takes off the
// wire as data, what it answers, in whatever pieces the bytes come, and the
// requests it puts on the wire.
#include "platform/telnet_codec.h"

#include <QByteArray>
#include <QList>
#include <QtTest>

using namespace telnet;

namespace {
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}
QByteArray Of(const std::string &s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

struct Decoded {
    QByteArray data, reply;
};

// Decodes the bytes in pieces of `piece` bytes (0: all at once).
Decoded Decode(ClientCodec &codec, const QByteArray &wire, int piece = 0) {
    std::string data, reply;
    const int step = piece > 0 ? piece : int(wire.size()) + 1;
    for (qsizetype at = 0; at < wire.size(); at += step)
        codec.decode(wire.constData() + at, static_cast<std::size_t>(std::min<qsizetype>(step, wire.size() - at)), data,
                     reply);
    return {Of(data), Of(reply)};
}

// What the server sends when a client connects, as Debian's ser2net 4.3
// does: WILL SGA, DO SGA, WILL ECHO, DONT ECHO, DO BINARY, WILL BINARY,
// DO COM-PORT-OPTION.
const QByteArray kSer2netGreeting =
    Bytes({255, 251, 3, 255, 253, 3, 255, 251, 1, 255, 254, 1, 255, 253, 0, 255, 251, 0, 255, 253, 44});

const LineRequest k19200_8N1{19200, 8, 1, 1};

QByteArray SetLineBytes(std::uint32_t baud, int dataSize, int parity, int stopSize) {
    QByteArray b = Bytes({255, 250, 44, 1});
    for (int shift : {24, 16, 8, 0}) {
        b += static_cast<char>((baud >> shift) & 0xFF);
        if (((baud >> shift) & 0xFF) == 0xFF) b += static_cast<char>(0xFF);
    }
    b += Bytes({255, 240, 255, 250, 44, 2, dataSize, 255, 240, 255, 250, 44, 3, parity, 255, 240, 255, 250, 44, 4,
                stopSize, 255, 240});
    return b;
}

// The server's answers to a line request (its code + 100).
QByteArray LineAnswerBytes(std::uint32_t baud, int dataSize, int parity, int stopSize) {
    QByteArray b = SetLineBytes(baud, dataSize, parity, stopSize);
    for (qsizetype i = 0; i + 3 < b.size(); ++i)
        if (b[i] == char(255) && b[i + 1] == char(250) && b[i + 2] == char(44)) b[i + 3] = char(b[i + 3] + 100);
    return b;
}
}  // namespace

class TelnetCodecTest : public QObject {
    Q_OBJECT
private slots:
    // Data, commands and negotiations from the server, after the client's
    // opening or without it: the same data and replies whether the bytes
    // come at once or one at a time (every cut, IAC IAC and IAC SB ... IAC
    // SE across reads included).
    void decodes_data() {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("reply");
        const QByteArray frame = Bytes({0x00, 0xAA, 0x00, 0x08, 0x0D, 0x00, 0x0A, 0xFE});
        QTest::newRow("plain data") << true << frame << frame << QByteArray();
        QTest::newRow("IAC IAC is one 0xFF") << true << Bytes({1, 255, 255, 2, 255, 255, 255, 255})
                                             << Bytes({1, 255, 2, 255, 255}) << QByteArray();
        QTest::newRow("NOP, GA, AYT, DM, stray SE and an unknown command skipped")
            << true << Bytes({1, 255, 241, 2, 255, 249, 255, 246, 3, 255, 242, 255, 240, 255, 7, 4})
            << Bytes({1, 2, 3, 4}) << QByteArray();
        QTest::newRow("ser2net's greeting: ECHO refused, the rest answers our requests")
            << true << kSer2netGreeting + frame << frame << Bytes({255, 254, 1});
        QTest::newRow("ser2net's greeting unasked: each wanted option agreed once, ECHO refused")
            << false << kSer2netGreeting
            << QByteArray() << Bytes({255, 253, 3, 255, 251, 3, 255, 254, 1, 255, 251, 0, 255, 253, 0, 255, 251, 44});
        QTest::newRow("unknown options refused both ways")
            << true << Bytes({255, 253, 24, 255, 251, 31, 5}) << Bytes({5}) << Bytes({255, 252, 24, 255, 254, 31});
        QTest::newRow("repeated agreement gets no reply (no negotiation loop)")
            << true << Bytes({255, 253, 0, 255, 253, 0, 255, 251, 0, 255, 251, 0}) << QByteArray() << QByteArray();
        QTest::newRow("an agreed option withdrawn is acknowledged once")
            << true << Bytes({255, 251, 3, 255, 252, 3, 255, 252, 3, 255, 253, 3, 255, 254, 3, 255, 254, 3})
            << QByteArray() << Bytes({255, 254, 3, 255, 252, 3});
        QTest::newRow("a refusal of what we asked for is not answered")
            << true << Bytes({255, 252, 0, 255, 254, 0, 9}) << Bytes({9}) << QByteArray();
        QTest::newRow("subnegotiation of another option taken off, 0xFF inside it too")
            << true << Bytes({7, 255, 250, 24, 1, 255, 255, 2, 255, 240, 8}) << Bytes({7, 8}) << QByteArray();
        QTest::newRow("COM-PORT notices (modem state, line state) ignored")
            << true << Bytes({255, 250, 44, 107, 0, 255, 240, 255, 250, 44, 106, 0x60, 255, 240, 3}) << Bytes({3})
            << QByteArray();
        QTest::newRow("subnegotiation cut short by a command: the command counts")
            << true << Bytes({255, 250, 44, 101, 0, 255, 253, 24, 6}) << Bytes({6}) << Bytes({255, 252, 24});
        QTest::newRow("overlong subnegotiation taken off whole")
            << true << Bytes({255, 250, 24}) + QByteArray(300, 'x') + Bytes({255, 240, 1}) << Bytes({1})
            << QByteArray();
        QTest::newRow("IAC at the very end waits for its command") << true << Bytes({1, 255}) << Bytes({1})
                                                                   << QByteArray();
    }
    void decodes() {
        QFETCH(bool, opened);
        QFETCH(QByteArray, wire);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, reply);
        for (int piece : {0, 1, 2, 3}) {
            ClientCodec codec;
            if (opened) codec.opening();
            const Decoded d = Decode(codec, wire, piece);
            QVERIFY2(d.data == data, qPrintable(QString("pieces of %1: data %2").arg(piece).arg(d.data.toHex(' '))));
            QVERIFY2(d.reply == reply, qPrintable(QString("pieces of %1: reply %2").arg(piece).arg(d.reply.toHex(' '))));
        }
    }

    // The opening asks for BINARY and SUPPRESS-GO-AHEAD both ways and offers
    // COM-PORT-OPTION; line requests wait until the server takes the option
    // and then go out in order, answered requests are read back.
    void negotiatesLineSettings() {
        ClientCodec codec;
        QCOMPARE(Of(codec.opening()),
                 Bytes({255, 251, 0, 255, 251, 3, 255, 251, 44, 255, 253, 0, 255, 253, 3}));
        std::string wire;
        codec.requestLine(k19200_8N1, wire);
        QVERIFY(wire.empty());  // held: the option is not agreed yet
        QCOMPARE(codec.comPort(), ComPortState::kAsked);

        const Decoded greeting = Decode(codec, kSer2netGreeting, 1);
        QCOMPARE(codec.comPort(), ComPortState::kAccepted);
        QCOMPARE(greeting.reply, Bytes({255, 254, 1}) + SetLineBytes(19200, 8, 1, 1));

        codec.requestControl(kControlNoFlow, wire);  // agreed now: at once
        QCOMPARE(Of(wire), Bytes({255, 250, 44, 5, 1, 255, 240}));

        QVERIFY(!codec.lineReplies().complete());
        const QByteArray answers = LineAnswerBytes(19200, 8, 1, 1) + Bytes({255, 250, 44, 105, 1, 255, 240});
        const Decoded d = Decode(codec, answers + "ok", 1);
        QCOMPARE(d.data, QByteArray("ok"));
        QVERIFY(d.reply.isEmpty());
        QVERIFY(codec.lineReplies().match(k19200_8N1));
        QCOMPARE(codec.lineReplies().control.value_or(0), kControlNoFlow);
    }

    // What the server says it set is compared with what was asked.
    void lineRepliesMatchOnlyTheRequest_data() {
        QTest::addColumn<QByteArray>("answers");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("match");
        QTest::newRow("as asked") << LineAnswerBytes(19200, 8, 1, 1) << true << true;
        QTest::newRow("another speed") << LineAnswerBytes(9600, 8, 1, 1) << true << false;
        QTest::newRow("even parity") << LineAnswerBytes(19200, 8, 3, 1) << true << false;
        QTest::newRow("two stop bits") << LineAnswerBytes(19200, 8, 1, 2) << true << false;
        QTest::newRow("stop size missing") << LineAnswerBytes(19200, 8, 1, 1).left(24) << false << false;
        QTest::newRow("short speed answer ignored")
            << Bytes({255, 250, 44, 101, 0, 75, 0, 255, 240}) + LineAnswerBytes(19200, 8, 1, 1).mid(10) << false
            << false;
    }
    void lineRepliesMatchOnlyTheRequest() {
        QFETCH(QByteArray, answers);
        QFETCH(bool, complete);
        QFETCH(bool, match);
        ClientCodec codec;
        codec.opening();
        Decode(codec, kSer2netGreeting);
        Decode(codec, answers);
        QCOMPARE(codec.lineReplies().complete(), complete);
        QCOMPARE(codec.lineReplies().match(k19200_8N1), match);
    }

    // A server that will not do COM-PORT-OPTION: the requests held for it
    // are dropped, later ones never written.
    void refusedComPortSendsNoRequests() {
        ClientCodec codec;
        codec.opening();
        std::string wire;
        codec.requestLine(k19200_8N1, wire);
        const Decoded d = Decode(codec, Bytes({255, 254, 44, 255, 253, 0}));
        QCOMPARE(codec.comPort(), ComPortState::kRefused);
        QVERIFY(d.reply.isEmpty());
        codec.requestControl(kControlNoFlow, wire);
        QVERIFY(wire.empty());
        // Withdrawn after it was agreed: acknowledged, and refused from then on.
        ClientCodec agreed;
        agreed.opening();
        Decode(agreed, Bytes({255, 253, 44}));
        QCOMPARE(agreed.comPort(), ComPortState::kAccepted);
        QCOMPARE(Decode(agreed, Bytes({255, 254, 44})).reply, Bytes({255, 252, 44}));
        QCOMPARE(agreed.comPort(), ComPortState::kRefused);
    }

    // Data and the values inside requests have every 0xFF doubled.
    void escapesData_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("none") << QByteArray() << QByteArray();
        QTest::newRow("no 0xFF") << Bytes({0, 0x55, 0, 8, 0xFE}) << Bytes({0, 0x55, 0, 8, 0xFE});
        QTest::newRow("one 0xFF") << Bytes({0, 0xFF, 1}) << Bytes({0, 0xFF, 0xFF, 1});
        QTest::newRow("only 0xFF") << Bytes({0xFF, 0xFF, 0xFF}) << QByteArray(6, char(0xFF));
    }
    void escapesData() {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, wire);
        std::string out = "x";
        ClientCodec::appendData(data.constData(), static_cast<std::size_t>(data.size()), out);
        QCOMPARE(Of(out), "x" + wire);
        // And back through the decoder, in single bytes.
        ClientCodec codec;
        QCOMPARE(Decode(codec, wire, 1).data, data);
    }
    void escapesRequestValues() {
        ClientCodec codec;
        codec.opening();
        Decode(codec, Bytes({255, 253, 44}));
        std::string wire;
        codec.requestLine({0x00FF00FF, 8, 1, 1}, wire);
        QCOMPARE(Of(wire), SetLineBytes(0x00FF00FF, 8, 1, 1));
        QCOMPARE(Of(wire).left(12), Bytes({255, 250, 44, 1, 0, 255, 255, 0, 255, 255, 255, 240}));
        // The server's answer with the same escapes reads back as the value.
        Decode(codec, LineAnswerBytes(0x00FF00FF, 8, 1, 1), 1);
        QCOMPARE(codec.lineReplies().baudRate.value_or(0), 0x00FF00FFu);
    }
};

QTEST_GUILESS_MAIN(TelnetCodecTest)
#include "test_telnet_codec.moc"
