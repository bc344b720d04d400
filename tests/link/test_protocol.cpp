// The calibration words in the sensor's forms: the low 16 bits of a value
// truncated toward zero, for every double, including those no box can hold.
#include "link/protocol.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {
// Picks the conversion a wordOf row goes through. Rows store it as int, a type Qt Test columns
// take without registering a metatype.
enum Form { kLowWord, kSlope, kIntercept };

// Sends the value to the conversion named by form; kLowWord has no case of its own and takes the
// default branch.
std::uint16_t Word(int form, double value) {
    switch (form) {
        case kSlope: return protocol::SlopeWord(value);
        case kIntercept: return protocol::InterceptWord(value);
        default: return protocol::LowWordOf(value);
    }
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A multiple of 65536 (2^24 x 65536), so it adds nothing to the low word but puts the value far
// beyond 32 bits.
constexpr double k2p40 = 1099511627776.0;  // 2^40, exact; integers up to 2^53 stay exact
}  // namespace

// Qt Test runs each slot once per row of the function with the same name plus _data, so the column
// names there must match the QFETCH names here.
class ProtocolTest : public QObject {
    Q_OBJECT
private slots:
    void wordOf_data() {
        QTest::addColumn<int>("form");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("word");

        // NaN and the infinities have no low 16 bits; the expected word for them is 0.
        QTest::newRow("low: NaN") << int(kLowWord) << kNaN << 0;
        QTest::newRow("low: +inf") << int(kLowWord) << kInf << 0;
        QTest::newRow("low: -inf") << int(kLowWord) << -kInf << 0;
        // Doubles this large are multiples of far more than 2^16.
        QTest::newRow("low: 1e300") << int(kLowWord) << 1e300 << 0;
        QTest::newRow("low: -1e300") << int(kLowWord) << -1e300 << 0;
        QTest::newRow("low: largest double") << int(kLowWord) << std::numeric_limits<double>::max() << 0;
        QTest::newRow("low: 2^40 + 12345") << int(kLowWord) << k2p40 + 12345 << 12345;
        // A negative whole number is taken modulo 65536: 65536 - 12345 = 53191.
        QTest::newRow("low: -(2^40 + 12345)") << int(kLowWord) << -(k2p40 + 12345) << 65536 - 12345;
        QTest::newRow("low: 2^53 - 1") << int(kLowWord) << 9007199254740991.0 << 65535;
        QTest::newRow("low: 65536 x 128 + 5") << int(kLowWord) << 65536.0 * 128 + 5 << 5;
        // Rounding would give 65536, which wraps to 0, so this row tells truncation from rounding.
        QTest::newRow("low: 65535.9 truncated") << int(kLowWord) << 65535.9 << 65535;
        QTest::newRow("low: 65536 wraps") << int(kLowWord) << 65536.0 << 0;
        QTest::newRow("low: 65537.99") << int(kLowWord) << 65537.99 << 1;
        QTest::newRow("low: -0.5 toward zero") << int(kLowWord) << -0.5 << 0;
        QTest::newRow("low: -0.0") << int(kLowWord) << -0.0 << 0;
        QTest::newRow("low: -1 two's complement") << int(kLowWord) << -1.0 << 65535;
        // Truncation gives -1, hence 65535; rounding down would give -2, hence 65534.
        QTest::newRow("low: -1.9 toward zero") << int(kLowWord) << -1.9 << 65535;
        QTest::newRow("low: -32768") << int(kLowWord) << -32768.0 << 32768;
        QTest::newRow("low: -65535") << int(kLowWord) << -65535.0 << 1;
        QTest::newRow("low: -65536.5") << int(kLowWord) << -65536.5 << 0;
        QTest::newRow("low: smallest subnormal") << int(kLowWord) << std::numeric_limits<double>::denorm_min() << 0;

        // The slope word is the value x 128, truncated: 32.8125 x 128 = 4200, and 2.99 x 128 =
        // 382.72 gives 382.
        QTest::newRow("slope: 32.8125") << int(kSlope) << 32.8125 << 4200;
        QTest::newRow("slope: 2.99 truncated") << int(kSlope) << 2.99 << 382;
        QTest::newRow("slope: 2.5") << int(kSlope) << 2.5 << 320;
        QTest::newRow("slope: -1") << int(kSlope) << -1.0 << 65408;
        QTest::newRow("slope: -0.001 toward zero") << int(kSlope) << -0.001 << 0;
        // 512 x 128 = 65536 drops out of the word and 5 stays. 5/128 is exact in binary, so
        // truncation cannot lose a unit.
        QTest::newRow("slope: 512 + 5/128 wraps") << int(kSlope) << 512.0 + 5.0 / 128 << 5;
        QTest::newRow("slope: 65536 + 5/128") << int(kSlope) << 65536.0 + 5.0 / 128 << 5;
        QTest::newRow("slope: 1e300") << int(kSlope) << 1e300 << 0;
        QTest::newRow("slope: -1e300") << int(kSlope) << -1e300 << 0;
        // x 128 overflows to infinity.
        QTest::newRow("slope: largest double") << int(kSlope) << std::numeric_limits<double>::max() << 0;
        QTest::newRow("slope: NaN") << int(kSlope) << kNaN << 0;
        QTest::newRow("slope: -inf") << int(kSlope) << -kInf << 0;

        // The intercept word is the value + 10000, truncated: -50 gives 9950.
        QTest::newRow("intercept: -50") << int(kIntercept) << -50.0 << 9950;
        QTest::newRow("intercept: 0.75 truncated") << int(kIntercept) << 0.75 << 10000;
        // The sum is -0.5, which truncates to 0; the next row's sum of -1 is the first whole one
        // below zero and wraps to 65535.
        QTest::newRow("intercept: -10000.5 toward zero") << int(kIntercept) << -10000.5 << 0;
        QTest::newRow("intercept: -10001") << int(kIntercept) << -10001.0 << 65535;
        // 55535 + 10000 = 65535 is the largest sum that fits; one more wraps to 0.
        QTest::newRow("intercept: 55535") << int(kIntercept) << 55535.0 << 65535;
        QTest::newRow("intercept: 55536 wraps") << int(kIntercept) << 55536.0 << 0;
        QTest::newRow("intercept: 1e300") << int(kIntercept) << 1e300 << 0;
        QTest::newRow("intercept: -1e300") << int(kIntercept) << -1e300 << 0;
        QTest::newRow("intercept: NaN") << int(kIntercept) << kNaN << 0;
        QTest::newRow("intercept: +inf") << int(kIntercept) << kInf << 0;
    }
    void wordOf() {
        QFETCH(int, form);
        QFETCH(double, value);
        QFETCH(int, word);
        QCOMPARE(int(Word(form, value)), word);
    }

    // Each word is read both ways, as word / 128 and as word - 10000, whichever of the two its row
    // name mentions.
    void shownForms_data() {
        QTest::addColumn<int>("word");
        QTest::addColumn<double>("slope");
        QTest::addColumn<double>("intercept");
        QTest::newRow("factory slope 4200") << 4200 << 32.8125 << -5800.0;
        QTest::newRow("factory intercept 9950") << 9950 << 77.734375 << -50.0;
        QTest::newRow("0") << 0 << 0.0 << -10000.0;
        QTest::newRow("256") << 256 << 2.0 << -9744.0;
        QTest::newRow("10000") << 10000 << 78.125 << 0.0;
        // A signed reading would give -1/128 and -10001 instead.
        QTest::newRow("65535 unsigned") << 65535 << 511.9921875 << 55535.0;
    }
    // Shown and taken back, a word is the same word.
    void shownForms() {
        QFETCH(int, word);
        QFETCH(double, slope);
        QFETCH(double, intercept);
        const auto w = std::uint16_t(word);
        QCOMPARE(protocol::SlopeOf(w), slope);
        QCOMPARE(protocol::InterceptOf(w), intercept);
        // This comparison is exact, while QCOMPARE on doubles allows a small relative error. A
        // slope even slightly below word / 128 would truncate to word - 1 and fail here.
        QCOMPARE(int(protocol::SlopeWord(protocol::SlopeOf(w))), word);
        QCOMPARE(int(protocol::InterceptWord(protocol::InterceptOf(w))), word);
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(ProtocolTest)
#include "test_protocol.moc"
