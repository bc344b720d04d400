// The simulated sensor's request framing, edge finding and EEPROM file on
// their own, with a clock the test sets.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

#include "sim/eeprom_store.h"
#include "sim/request_reader.h"
#include "sim/sensor_model.h"

using sim::Nanos;

namespace {

// Three parts of the simulator are called directly here, without a process or a device. Time is
// just a number handed to RequestReader's Feed and Take, so limits can be tested to the nanosecond
// without waiting. SensorModel evaluates hand-made pixel lines whose edges are known in advance,
// with parameter sets that differ from the factory ones in four words. The EEPROM image is checked
// in memory first, then through EepromStore in a temporary folder, including a path that cannot be
// written.
std::vector<unsigned char> Request(std::uint16_t command, std::uint16_t word0 = 0) {
    std::uint16_t words[protocol::kDataWords] = {word0};
    std::vector<unsigned char> out(protocol::kFrameBytes);
    frame::Encode(out.data(), protocol::kRequestSync, command, words);
    return out;
}

// A line of levels: bright (900) except dark (60) pixels from..to (1-based).
std::vector<std::uint16_t> LineWithShadow(int pixels, int from, int to) {
    std::vector<std::uint16_t> line(static_cast<std::size_t>(pixels), 900);
    // Pixels outside the line are skipped, so from = to = 0 gives a line without a shadow.
    for (int p = from; p <= to && p <= pixels; ++p)
        if (p >= 1) line[static_cast<std::size_t>(p - 1)] = 60;
    return line;
}

// Starts from the factory set so that all other words stay usual. The default threshold of 512
// lies between the levels 60 and 900 of LineWithShadow, so each pixel is clearly dark or bright.
sim::Words Parameters(std::uint16_t eMode, std::uint16_t eBeg, std::uint16_t eEnd, std::uint16_t vThd = 512) {
    sim::Words w = protocol::kFactoryParameters;
    w[protocol::kEvalMode] = eMode;
    w[protocol::kEdgeBegin] = eBeg;
    w[protocol::kEdgeEnd] = eEnd;
    w[protocol::kVideoThreshold] = vThd;
    return w;
}

}  // namespace

// Needed for Qt Test to carry the vector as a column type; the macro has to stand outside every
// namespace.
Q_DECLARE_METATYPE(std::vector<std::uint16_t>)

class SimPartsTest : public QObject {
    Q_OBJECT

private slots:
    void requestCountsAfterItsLineTime_data();
    void requestCountsAfterItsLineTime();
    void stalePartialRequestIsDropped();
    void strayBytesAreDroppedOneByOne();
    void syncWordSplitAcrossReads();
    void edgesInsideWindow_data();
    void edgesInsideWindow();
    void micrometres_data();
    void micrometres();
    void eepromImage();
    void eepromSaveReplacesWhole();
    void eepromSaveFailureIsReported();
};

void SimPartsTest::requestCountsAfterItsLineTime_data() {
    QTest::addColumn<bool>("paced");
    QTest::addColumn<qint64>("readyAfter");  // nanoseconds after the first byte
    QTest::newRow("paced: 36 byte times") << true << qint64(sim::ByteTimes(36));
    QTest::newRow("unpaced: at once") << false << qint64(0);
}

void SimPartsTest::requestCountsAfterItsLineTime() {
    QFETCH(bool, paced);
    QFETCH(qint64, readyAfter);
    sim::RequestReader reader(paced);
    // A start other than zero shows that deadlines count from the time given to Feed.
    const Nanos t0 = 5 * sim::kSeconds;
    const auto bytes = Request(5, 0x1234);
    reader.Feed(bytes.data(), bytes.size(), t0);
    unsigned char frame[protocol::kFrameBytes];
    // Only the paced row has a moment before the deadline. One nanosecond early, Take must refuse
    // and keep all 36 bytes.
    if (readyAfter > 0) {
        QVERIFY(!reader.Take(t0 + readyAfter - 1, frame));
        QCOMPARE(reader.Buffered(), std::size_t(36));
    }
    QCOMPARE(qint64(reader.NextDeadline()), qint64(t0 + readyAfter));
    QVERIFY(reader.Take(t0 + readyAfter, frame));
    QCOMPARE(qint64(reader.LastReceivedAt()), qint64(t0 + readyAfter));
    QCOMPARE(frame::CommandOf(frame), std::uint16_t(5));
    // The data words start at byte 4, after the sync word and the command word of two bytes each.
    QCOMPARE(frame::GetWord(frame + 4, 0), std::uint16_t(0x1234));
    // -1 means that nothing is buffered and there is no time to wait for.
    QCOMPARE(qint64(reader.NextDeadline()), qint64(-1));

    // A second request written right behind the first queues on the line.
    reader.Feed(bytes.data(), bytes.size(), t0 + 1000);
    // Paced, the second request can start only when the first has left the line, so it is complete
    // after 36 + 36 = 72 byte times, although it was written 1000 ns after t0. Unpaced, it counts
    // from the moment it was written.
    QCOMPARE(qint64(reader.NextDeadline()), qint64(paced ? t0 + sim::ByteTimes(72) : t0 + 1000));
}

void SimPartsTest::stalePartialRequestIsDropped() {
    sim::RequestReader reader(false);
    const auto first = Request(5, 1);
    // 20 of the 36 bytes, as from a client that stopped in the middle of a request.
    reader.Feed(first.data(), 20, 0);
    unsigned char frame[protocol::kFrameBytes];
    QVERIFY(!reader.Take(sim::kStalePartial, frame));  // exactly 200 ms: still waiting
    QCOMPARE(reader.Buffered(), std::size_t(20));
    QVERIFY(!reader.Take(sim::kStalePartial + 1, frame));
    QCOMPARE(reader.Buffered(), std::size_t(0));
    QCOMPARE(reader.Dropped(), std::size_t(20));

    const auto second = Request(5, 2);
    // Had the old 20 bytes been kept, the first 16 of this request would have completed them to a
    // false frame. Word 0 tells the two requests apart: 1 in the old one, 2 in this one.
    reader.Feed(second.data(), second.size(), sim::kSeconds);
    QVERIFY(reader.Take(sim::kSeconds, frame));
    QCOMPARE(frame::GetWord(frame + 4, 0), std::uint16_t(2));
}

void SimPartsTest::strayBytesAreDroppedOneByOne() {
    sim::RequestReader reader(false);
    // A 00 may open a sync word until the next byte rules it out, as 00 00 and 00 13 do here. All
    // four bytes go, and the request behind them must be found undamaged.
    std::vector<unsigned char> bytes{0x55, 0x00, 0x00, 0x13};
    const auto request = Request(10, 7);
    bytes.insert(bytes.end(), request.begin(), request.end());
    reader.Feed(bytes.data(), bytes.size(), 0);
    unsigned char frame[protocol::kFrameBytes];
    QVERIFY(reader.Take(0, frame));
    QCOMPARE(reader.Dropped(), std::size_t(4));
    QCOMPARE(frame::CommandOf(frame), std::uint16_t(10));
    QCOMPARE(frame::GetWord(frame + 4, 0), std::uint16_t(7));
}

// A read can end between the two bytes of the sync word: the 00 waits for
// what follows instead of being dropped as stray.
void SimPartsTest::syncWordSplitAcrossReads() {
    sim::RequestReader reader(false);
    const unsigned char stray[] = {0x13, 0x00};
    reader.Feed(stray, 2, 0);
    unsigned char frame[protocol::kFrameBytes];
    QVERIFY(!reader.Take(0, frame));
    QCOMPARE(reader.Buffered(), std::size_t(1));
    QCOMPARE(reader.Dropped(), std::size_t(1));

    const auto request = Request(10, 7);
    // Leaves out the request's first byte, since the 00 kept from the first read takes its place.
    // The dropped count therefore stays at 1.
    reader.Feed(request.data() + 1, request.size() - 1, 0);
    QVERIFY(reader.Take(0, frame));
    QCOMPARE(reader.Dropped(), std::size_t(1));
    QCOMPARE(frame::CommandOf(frame), std::uint16_t(10));
    QCOMPARE(frame::GetWord(frame + 4, 0), std::uint16_t(7));
}

void SimPartsTest::edgesInsideWindow_data() {
    QTest::addColumn<std::vector<std::uint16_t>>("line");
    QTest::addColumn<int>("eMode");
    QTest::addColumn<int>("eBeg");
    QTest::addColumn<int>("eEnd");
    QTest::addColumn<QList<int>>("expected");  // Ledge, Redge, Mvalue, edcnt, mvstart, mvend, pixdelta
    // An edge is the first pixel on the new side of the threshold: 30 is the first dark one, 60
    // the first bright one again.
    const auto shadow = LineWithShadow(100, 30, 59);  // dark from 30 to 59: edges at 30 and 60
    QTest::newRow("left") << shadow << 0 << 1 << 100 << QList<int>{30, 60, 30, 2, 900, 900, 30};
    QTest::newRow("right") << shadow << 1 << 1 << 100 << QList<int>{30, 60, 60, 2, 900, 900, 30};
    QTest::newRow("width") << shadow << 2 << 1 << 100 << QList<int>{30, 60, 30, 2, 900, 900, 30};
    // The modes differ only in Mvalue: 0 gives the left edge, 1 the right, 2 the width 60 - 30 =
    // 30 and 3 the centre (30 + 60) / 2 = 45.
    QTest::newRow("centre") << shadow << 3 << 1 << 100 << QList<int>{30, 60, 45, 2, 900, 900, 30};
    // A single edge is reported as Ledge whichever way the level changes; Redge and pixdelta stay
    // 0.
    QTest::newRow("window from inside the shadow") << shadow << 0 << 40 << 100 << QList<int>{60, 0, 60, 1, 60, 900, 0};
    // Mode 1 asks for the right edge, but with one edge found Mvalue falls back to that one, 30.
    QTest::newRow("window ends inside the shadow") << shadow << 1 << 1 << 40 << QList<int>{30, 0, 30, 1, 900, 60, 0};
    // Pixel 30 is already dark and its bright neighbour 29 lies outside the window, so no change
    // is seen there and 60 is the only edge.
    QTest::newRow("window on the edge pixel") << shadow << 0 << 30 << 100 << QList<int>{60, 0, 60, 1, 60, 900, 0};
    // Window limits beyond the line are cut to it, so 0 and 65535 act like 1 and 100.
    QTest::newRow("window beyond the line") << shadow << 2 << 0 << 65535 << QList<int>{30, 60, 30, 2, 900, 900, 30};
    QTest::newRow("no shadow") << LineWithShadow(100, 0, 0) << 2 << 1 << 100 << QList<int>{0, 0, 0, 0, 900, 900, 0};
    // Pixel 70 (index 69) is dark as well, so the level changes at 30, 60, 70 and 71. Only the
    // first and the last count: the width is 71 - 30 = 41 and edcnt stays at 2.
    QTest::newRow("three crossings: first and last")
        << [] { auto l = LineWithShadow(100, 30, 59); l[69] = 60; return l; }()
        << 2 << 1 << 100 << QList<int>{30, 71, 41, 2, 900, 900, 41};
    QTest::newRow("shadow at pixel 1") << LineWithShadow(100, 1, 10) << 0 << 1 << 100 << QList<int>{11, 0, 11, 1, 60, 900, 0};
    QTest::newRow("one-pixel line") << std::vector<std::uint16_t>{60} << 0 << 1 << 1 << QList<int>{0, 0, 0, 0, 60, 60, 0};
}

void SimPartsTest::edgesInsideWindow() {
    QFETCH(std::vector<std::uint16_t>, line);
    QFETCH(int, eMode);
    QFETCH(int, eBeg);
    QFETCH(int, eEnd);
    QFETCH(QList<int>, expected);
    sim::ModelConfig config;
    // The model has to be set up for as many pixels as the line really has.
    config.pixels = static_cast<int>(line.size());
    const sim::SensorModel model(config);
    const sim::Measurement m = model.Evaluate(
        line, Parameters(static_cast<std::uint16_t>(eMode), static_cast<std::uint16_t>(eBeg),
                         static_cast<std::uint16_t>(eEnd)),
        false);
    const QList<int> got{m.ledge, m.redge, m.mvalue, m.edcnt, m.mvstart, m.mvend, m.pixdelta};
    QCOMPARE(got, expected);
}

void SimPartsTest::micrometres_data() {
    QTest::addColumn<int>("mvalue");
    QTest::addColumn<int>("slope");
    QTest::addColumn<int>("intersect");
    QTest::addColumn<quint32>("um");
    // The result is mvalue * slope / 128 + intersect - 10000. Here 1260000 / 128 is cut to 9843,
    // and 9950 - 10000 takes off 50, which leaves 9793.
    QTest::newRow("defaults") << 300 << 4200 << 9950 << quint32(300 * 4200 / 128 - 50);
    QTest::newRow("1 um per pixel") << 300 << 128 << 10000 << quint32(300);
    QTest::newRow("fraction cut") << 3 << 1 << 10000 << quint32(0);
    // 10 - 10000 would be negative; in an unsigned result it would wrap to a huge number, so it
    // has to stop at 0.
    QTest::newRow("negative clamps") << 10 << 128 << 0 << quint32(0);
    // The product 4294836225 is too large for a signed 32-bit integer, and the result 33608943
    // needs more than 16 bits.
    QTest::newRow("above 16 bits") << 65535 << 65535 << 65535 << quint32(33553408 + 55535);
}

void SimPartsTest::micrometres() {
    QFETCH(int, mvalue);
    QFETCH(int, slope);
    QFETCH(int, intersect);
    QFETCH(quint32, um);
    QCOMPARE(quint32(sim::Micrometres(static_cast<std::uint16_t>(mvalue), static_cast<std::uint16_t>(slope),
                                      static_cast<std::uint16_t>(intersect))),
             um);
}

void SimPartsTest::eepromImage() {
    const sim::Words words = {0, 1, 0xFFFF, 0x8000, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const std::string image = sim::EncodeEeprom(words);
    sim::Words back{};
    QVERIFY(sim::DecodeEeprom(image, back));
    QVERIFY(back == words);
    for (std::size_t i = 0; i < image.size(); ++i) {  // any one damaged byte is noticed
        std::string damaged = image;
        damaged[i] = static_cast<char>(damaged[i] ^ 0x01);
        // Preset to known values, so that the check below shows that a failed decode leaves its
        // target untouched.
        sim::Words out = protocol::kFactoryParameters;
        QVERIFY2(!sim::DecodeEeprom(damaged, out), qPrintable(QString("byte %1").arg(i)));
        QVERIFY(out == protocol::kFactoryParameters);
    }
    // One byte too few or too many is refused too, so the length must match exactly.
    QVERIFY(!sim::DecodeEeprom(image.substr(0, image.size() - 1), back));
    QVERIFY(!sim::DecodeEeprom(image + '\0', back));
}

void SimPartsTest::eepromSaveReplacesWhole() {
    QTemporaryDir dir;
    const QString path = dir.filePath("state/deeper/eeprom.dat");  // folders are made
    sim::EepromStore store(path.toStdString());
    // With no file there yet, Load gives the factory set.
    QVERIFY(store.Load() == protocol::kFactoryParameters);
    sim::Words words = protocol::kFactoryParameters;
    words[protocol::kSetpoint] = 777;
    QVERIFY(store.Save(words));
    words[protocol::kTolerance] = 3;
    // The second save meets an existing file and has to replace it; the Load below must see both
    // changes.
    QVERIFY(store.Save(words));
    QVERIFY(store.Load() == words);
    // The data file stands alone in its folder, so saving leaves no visible helper file behind.
    QCOMPARE(QDir(dir.filePath("state/deeper")).entryList(QDir::Files), QStringList{"eeprom.dat"});
}

void SimPartsTest::eepromSaveFailureIsReported() {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A regular file where a folder is needed makes the save fail whatever rights the user running
    // the test has.
    sim::EepromStore store(dir.filePath("file/eeprom.dat").toStdString());  // a file as folder
    QVERIFY(!store.Save(protocol::kFactoryParameters));
    QVERIFY(!store.LastError().empty());
    // After the failed save, Load still gives a usable set, the factory one.
    QVERIFY(store.Load() == protocol::kFactoryParameters);
}

QTEST_GUILESS_MAIN(SimPartsTest)
#include "test_sim_parts.moc"
