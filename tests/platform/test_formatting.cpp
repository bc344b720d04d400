// Fmt of the platform layer: characters taken from the low bytes of an
// array of integers, as the firmware text of a board-type-0 sensor is
// read; the format, the target's size and null arguments.
#include "platform/formatting.h"

#include <QtTest>

#include <cstring>

class FormattingTest : public QObject {
    Q_OBJECT
private slots:
    void fmtCharsFromIntegers_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QList<int>>("source");
        QTest::addColumn<int>("targetSize");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("text");  // the target afterwards
        const QList<int> abc = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0};  // a source ends in a zero
        QTest::newRow("all") << "%72c<%36i" << abc << 72 << 8 << QByteArray("ABCDEFGH");
        QTest::newRow("low 8 bits of each") << "%72c<%36i" << QList<int>{0x141, 0x7F42, -189, 0x2B5, 0} << 72 << 4
                                            << QByteArray("ABC\xB5");
        QTest::newRow("a zero low byte ends") << "%72c<%36i" << QList<int>{'O', 'K', 0x100, 'X'} << 72 << 2
                                              << QByteArray("OK");
        QTest::newRow("target size") << "%72c<%36i" << abc << 4 << 3 << QByteArray("ABC");
        QTest::newRow("target of one") << "%72c<%36i" << abc << 1 << 0 << QByteArray("");
        QTest::newRow("fewer characters") << "%3c<%8i" << abc << 72 << 3 << QByteArray("ABC");
        QTest::newRow("fewer integers") << "%8c<%2i" << abc << 72 << 2 << QByteArray("AB");
        const QByteArray untouched(79, '#');
        for (const char *bad : {"%72c", "%72c<%36d", "%36i", "%72c<%36i ", "x%72c<%36i", "%-1c<%36i", ""})
            QTest::addRow("refused \"%s\"", bad) << bad << abc << 72 << -1 << untouched;
        // Counts are decimal digits only, within an int: a longer one once
        // wrapped around (4294967368 read as 72).
        for (const char *bad : {"%4294967368c<%36i", "%72c<%4294967332i", "%2147483648c<%36i", "%+72c<%36i", "% 72c<%36i"})
            QTest::addRow("refused \"%s\"", bad) << bad << abc << 72 << -1 << untouched;
        QTest::newRow("refused, target size 0") << "%72c<%36i" << abc << 0 << -1 << untouched;
    }
    void fmtCharsFromIntegers() {
        QFETCH(QString, format);
        QFETCH(QList<int>, source);
        QFETCH(int, targetSize);
        QFETCH(int, result);
        QFETCH(QByteArray, text);
        char target[80];
        std::memset(target, '#', sizeof target - 1);
        target[sizeof target - 1] = '\0';
        QCOMPARE(Fmt(target, std::size_t(targetSize), format.toLatin1().constData(), source.constData()), result);
        QCOMPARE(QByteArray(target), text);
        if (targetSize > 0 && targetSize < 72) QCOMPARE(target[targetSize], '#');  // nothing past its size
    }

    void fmtRefusesNullArguments() {
        const int codes[] = {'A', 'B'};
        char target[8] = "keep";
        QCOMPARE(Fmt(nullptr, 8, "%2c<%2i", codes), -1);
        QCOMPARE(Fmt(target, sizeof target, "%2c<%2i", nullptr), -1);
        QCOMPARE(Fmt(target, sizeof target, nullptr, codes), -1);
        QCOMPARE(QByteArray(target), QByteArray("keep"));
    }
};

QTEST_MAIN(FormattingTest)
#include "test_formatting.moc"
