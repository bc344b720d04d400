// The 36-byte frame: building, decoding, finding its sync word and the
// parameter block mapping.
#include "link/com232.h"
#include "link/frame_codec.h"

#include <QtTest>

using namespace ravor;

// The cases work on the shared buffers directly: FillTxBuf() writes a frame into szWriteBuf,
// GetRxBuf() reads one from szReadBuf into pp, and no port is opened. As these are globals, init()
// runs before each data row and puts the sync word and parameter block back.
class FrameTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        ravor::sync = 0x55;
        for (auto &w : pp) w = 0;
    }

    void hardwareRequestOfZeroWords() {
        FillTxBuf(10, pp);
        // High byte first: sync word 0x0055, then command 10 as 0x000A. The 16 parameter words
        // fill bytes 4 to 35.
        const unsigned char head[4] = {0x00, 0x55, 0x00, 0x0A};
        QCOMPARE(QByteArray(reinterpret_cast<char *>(szWriteBuf), 4), QByteArray(reinterpret_cast<const char *>(head), 4));
        for (int i = 4; i < 36; ++i) QCOMPARE(szWriteBuf[i], static_cast<unsigned char>(0));
    }

    void wordsRoundTripUnsigned_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("low");
        QTest::newRow("all ones") << 0xFFFF << 0xFF << 0xFF;
        QTest::newRow("sign bit only") << 0x8000 << 0x80 << 0x00;
        QTest::newRow("mixed") << 0x1234 << 0x12 << 0x34;
        // A low byte widened as a signed char would turn 0x00FF into 0xFFFF.
        QTest::newRow("low byte with high bit") << 0x00FF << 0x00 << 0xFF;
    }
    void wordsRoundTripUnsigned() {
        QFETCH(int, value);
        QFETCH(int, high);
        QFETCH(int, low);
        // Word 15 is the last one: it starts at byte 4 + 2 * 15 = 34, so this also checks the end
        // of the frame.
        pp[15] = static_cast<unsigned short>(value);
        FillTxBuf(1, pp);
        QCOMPARE(int(szWriteBuf[34]), high);
        QCOMPARE(int(szWriteBuf[35]), low);
        std::memcpy(szReadBuf, szWriteBuf, 36);
        // Cleared so that the value compared below can come only from the decoding.
        pp[15] = 0;
        GetRxBuf(PNUM);
        QCOMPARE(int(pp[15]), value);  // never negative, never spread
    }

    void decodeIgnoresHeaderAndCount() {
        std::memset(szReadBuf, 0, 36);
        // Neither a sync word nor a command; decoding still starts at byte 4.
        szReadBuf[0] = 0xDE; szReadBuf[1] = 0xAD; szReadBuf[2] = 0xBE; szReadBuf[3] = 0xEF;
        szReadBuf[4] = 0x12; szReadBuf[5] = 0x34;
        GetRxBuf(PNUM);
        QCOMPARE(int(pp[0]), 0x1234);
        QCOMPARE(int(pp[1]), 0);

        // Differs from the 0x1234 still in szReadBuf, so a decoded word would show.
        pp[0] = 7;
        GetRxBuf(0);
        GetRxBuf(-3);
        QCOMPARE(int(pp[0]), 7);  // a count of 0 or less decodes nothing
    }

    void onlyLowSixteenBitsReachTheFrame() {
        // Needs 17 bits: the frame gets 0x2355, the top 1 is dropped.
        ravor::sync = 0x12355;
        FillTxBuf(static_cast<unsigned short>(0x10005 & 0xFFFF), pp);
        QCOMPARE(int(szWriteBuf[0]), 0x23);
        QCOMPARE(int(szWriteBuf[1]), 0x55);
        QCOMPARE(int(szWriteBuf[2]), 0x00);
        QCOMPARE(int(szWriteBuf[3]), 0x05);
    }

    // Both sides of the wire search with it: the program for the answer
    // sync word, the simulated sensor for the request sync word.
    void bytesBeforeSync_data() {
        QTest::addColumn<int>("sync");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("before");
        QTest::newRow("nothing") << int(protocol::kAnswerSync) << QByteArray() << 0;
        QTest::newRow("at the start") << int(protocol::kAnswerSync) << QByteArray("\x00\xAA\x00\x05", 4) << 0;
        // Offsets 0 to 2 hold 13 AA, AA 00 and 00 00; 00 AA starts at 3.
        QTest::newRow("after stray bytes") << int(protocol::kAnswerSync) << QByteArray("\x13\xAA\x00\x00\xAA", 5) << 3;
        QTest::newRow("the other sync word is stray") << int(protocol::kAnswerSync) << QByteArray("\x00\x55\x00\xAA", 4) << 2;
        QTest::newRow("request sync word") << int(protocol::kRequestSync) << QByteArray("\x00\xAA\x00\x55", 4) << 2;
        QTest::newRow("none: all stray") << int(protocol::kRequestSync) << QByteArray("\x55\x13\xAA", 3) << 3;
        // The trailing zero is not counted as stray, because the next byte to arrive could be 0x55
        // and complete the word.
        QTest::newRow("none but a last byte that may begin one") << int(protocol::kRequestSync) << QByteArray("\x55\x13\x00", 3) << 2;
        QTest::newRow("only that byte") << int(protocol::kAnswerSync) << QByteArray("\x00", 1) << 0;
        QTest::newRow("a whole word wins over a last byte") << int(protocol::kRequestSync) << QByteArray("\x13\x00\x55\x00", 4) << 1;
    }
    void bytesBeforeSync() {
        QFETCH(int, sync);
        QFETCH(QByteArray, bytes);
        QFETCH(int, before);
        const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
        QCOMPARE(frame::BytesBeforeSync(data, int(bytes.size()), std::uint16_t(sync)), before);
    }

    void parameterVariablesMapWordForWord() {
        // The order of this list is the order of the words in pp; a variable moved here no longer
        // matches its word.
        unsigned short *vars[16] = {&power, &rs232Mode, &vThd, &anaMode, &polarity, &eMode, &eBeg, &eEnd,
                                    &tVal, &tTol, &iGain, &eHardware, &slope, &intersect, &pixB, &pixE};
        // Sixteen different values from 0x8000 to 0x802D, so two swapped words show, and so does a
        // lost top bit.
        for (int i = 0; i < 16; ++i) *vars[i] = static_cast<unsigned short>(0x8000 + 3 * i);
        CopyVarsToPP();
        for (int i = 0; i < 16; ++i) QCOMPARE(int(pp[i]), 0x8000 + 3 * i);
        // Without this the second comparison would pass even if CopyPPtoVars() did nothing.
        for (int i = 0; i < 16; ++i) *vars[i] = 0;
        CopyPPtoVars();
        for (int i = 0; i < 16; ++i) QCOMPARE(int(*vars[i]), 0x8000 + 3 * i);
    }
};

// Buffers and integers need no GUI application, so the test runs without a display.
QTEST_GUILESS_MAIN(FrameTest)
#include "test_frames.moc"
