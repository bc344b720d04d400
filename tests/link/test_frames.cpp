// The 36-byte frame: building, decoding and the parameter block mapping.
#include "link/com232.h"

#include <QtTest>

using namespace ravor;

class FrameTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        ravor::sync = 0x55;
        for (auto &w : pp) w = 0;
    }

    void hardwareRequestOfZeroWords() {
        FillTxBuf(10, pp);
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
        QTest::newRow("low byte with high bit") << 0x00FF << 0x00 << 0xFF;
    }
    void wordsRoundTripUnsigned() {
        QFETCH(int, value);
        QFETCH(int, high);
        QFETCH(int, low);
        pp[15] = static_cast<unsigned short>(value);
        FillTxBuf(1, pp);
        QCOMPARE(int(szWriteBuf[34]), high);
        QCOMPARE(int(szWriteBuf[35]), low);
        std::memcpy(szReadBuf, szWriteBuf, 36);
        pp[15] = 0;
        GetRxBuf(PNUM);
        QCOMPARE(int(pp[15]), value);  // never negative, never spread
    }

    void decodeIgnoresHeaderAndCount() {
        std::memset(szReadBuf, 0, 36);
        szReadBuf[0] = 0xDE; szReadBuf[1] = 0xAD; szReadBuf[2] = 0xBE; szReadBuf[3] = 0xEF;
        szReadBuf[4] = 0x12; szReadBuf[5] = 0x34;
        GetRxBuf(PNUM);
        QCOMPARE(int(pp[0]), 0x1234);
        QCOMPARE(int(pp[1]), 0);

        pp[0] = 7;
        GetRxBuf(0);
        GetRxBuf(-3);
        QCOMPARE(int(pp[0]), 7);  // a count of 0 or less decodes nothing
    }

    void onlyLowSixteenBitsReachTheFrame() {
        ravor::sync = 0x12355;
        FillTxBuf(static_cast<unsigned short>(0x10005 & 0xFFFF), pp);
        QCOMPARE(int(szWriteBuf[0]), 0x23);
        QCOMPARE(int(szWriteBuf[1]), 0x55);
        QCOMPARE(int(szWriteBuf[2]), 0x00);
        QCOMPARE(int(szWriteBuf[3]), 0x05);
    }

    void parameterVariablesMapWordForWord() {
        unsigned short *vars[16] = {&power, &rs232Mode, &vThd, &anaMode, &polarity, &eMode, &eBeg, &eEnd,
                                    &tVal, &tTol, &iGain, &eHardware, &slope, &intersect, &pixB, &pixE};
        for (int i = 0; i < 16; ++i) *vars[i] = static_cast<unsigned short>(0x8000 + 3 * i);
        CopyVarsToPP();
        for (int i = 0; i < 16; ++i) QCOMPARE(int(pp[i]), 0x8000 + 3 * i);
        for (int i = 0; i < 16; ++i) *vars[i] = 0;
        CopyPPtoVars();
        for (int i = 0; i < 16; ++i) QCOMPARE(int(*vars[i]), 0x8000 + 3 * i);
    }
};

QTEST_GUILESS_MAIN(FrameTest)
#include "test_frames.moc"
