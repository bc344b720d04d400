// Many simulated sensors from one process (--sensors N): each its own
// sensor on its own device and link, each keeping the line's time.
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <memory>
#include <sys/ioctl.h>

#include "sim_link.h"

namespace {

constexpr int kFrame = protocol::kFrameBytes;
constexpr int kVideoBytes = 2 * protocol::kVideoSamples;

// Line time of n bytes at 19200 baud, in nanoseconds.
constexpr qint64 LineNanos(qint64 bytes) {
    return bytes * protocol::kBitsPerByte * 1'000'000'000LL / protocol::kBaudRate;
}

// One simulator serving count sensors, and a raw line to any of them.
class Fleet {
public:
    bool start(int count, const QStringList &args) {
        const QString first = sim_.start(QStringList{"--sensors", QString::number(count)} + args);
        if (first.isEmpty()) return false;
        paths_ = {first};
        QProcess &p = sim_.process();
        while (paths_.size() < count) {
            if (!p.canReadLine() && !p.waitForReadyRead(5000)) return false;
            while (p.canReadLine()) paths_ << QString::fromLocal8Bit(p.readLine()).trimmed();
        }
        return true;
    }

    // The line to sensor number (1..count), opened on first use.
    SimLink &line(int number) {
        auto &link = links_[number];
        if (!link) {
            link = std::make_unique<SimLink>();
            link->attach(paths_.value(number - 1));
        }
        return *link;
    }

    QStringList paths() const { return paths_; }
    QProcess &process() { return sim_.process(); }

private:
    SimProcess sim_;
    QStringList paths_;
    std::map<int, std::unique_ptr<SimLink>> links_;
};

}  // namespace

class SimManyTest : public QObject {
    Q_OBJECT

private slots:
    void sensorsAnswerIndependentlyAtTheirPace();
    void linksAndEepromFilesCarryTheNumber();
    void eachSensorHasItsOwnNoiseAndDrift();
};

// A client on two sensors at once: sensor 1 has four video lines queued
// (over a second of line time), sensor 3 answers an echo meanwhile; no
// answer comes sooner than the line could carry it.
void SimManyTest::sensorsAnswerIndependentlyAtTheirPace() {
    Fleet fleet;
    QVERIFY(fleet.start(3, {"--eeprom", "/nonexistent/e%n.dat"}));
    const QStringList paths = fleet.paths();
    QCOMPARE(QSet<QString>(paths.begin(), paths.end()).size(), 3);
    SimLink &busy = fleet.line(1);
    SimLink &other = fleet.line(3);

    QElapsedTimer clock;
    clock.start();
    QByteArray videoRequests;
    for (int i = 0; i < 4; ++i) videoRequests += SimLink::request(11);
    busy.send(videoRequests);
    other.send(SimLink::request(5, {31, 32, 33}));
    const QByteArray echo = other.read(kFrame);
    QCOMPARE(echo.size(), kFrame);
    QVERIFY(clock.nsecsElapsed() >= LineNanos(2 * kFrame));
    QCOMPARE(DataWords(echo).mid(0, 4), (QList<quint16>{31, 32, 33, 0}));

    // The busy sensor is still on its first lines, and ends no sooner than
    // its four requests and answers take on the line.
    int waiting = 0;
    QCOMPARE(::ioctl(busy.fd(), FIONREAD, &waiting), 0);
    QVERIFY2(waiting < 4 * kVideoBytes, qPrintable(QString::number(waiting)));
    const QByteArray all = busy.read(4 * kVideoBytes, 5000);
    QCOMPARE(all.size(), 4 * kVideoBytes);
    QVERIFY(clock.nsecsElapsed() >= LineNanos(kFrame + 4 * kVideoBytes));
    QCOMPARE(other.readFor(100).size(), 0);

    // Both go on: a run frame from each, at once.
    busy.send(SimLink::request(8));
    other.send(SimLink::request(8));
    QCOMPARE(WordOf(busy.read(kFrame), 1), quint16(8));
    QCOMPARE(WordOf(other.read(kFrame), 1), quint16(8));
}

// %n in --link and --eeprom is each sensor's number; a stop removes every
// link.
void SimManyTest::linksAndEepromFilesCarryTheNumber() {
    QTemporaryDir dir;
    Fleet fleet;
    QVERIFY(fleet.start(3, {"--unpaced", "--link", dir.filePath("ttyS%n"), "--eeprom", dir.filePath("e%n.dat")}));
    for (int n = 1; n <= 3; ++n)
        QCOMPARE(QFileInfo(dir.filePath(QString("ttyS%1").arg(n))).symLinkTarget(), fleet.paths()[n - 1]);

    const QList<quint16> set{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 12, 13, 14, 15, 16};
    fleet.line(2).send(SimLink::request(3, set));
    QCOMPARE(DataWords(fleet.line(2).frameFor(4)), set);
    QCOMPARE(DataWords(fleet.line(3).frameFor(4)), DefaultParameters());
    QVERIFY(QFile::exists(dir.filePath("e2.dat")));
    QVERIFY(!QFile::exists(dir.filePath("e1.dat")) && !QFile::exists(dir.filePath("e3.dat")));

    fleet.process().terminate();
    QVERIFY(fleet.process().waitForFinished(3000));
    QCOMPARE(fleet.process().exitCode(), 0);
    for (int n = 1; n <= 3; ++n) QVERIFY(!QFileInfo(dir.filePath(QString("ttyS%1").arg(n))).isSymLink());
}

// Sensor 1 is the sensor a single run serves; the others have noise and
// drift of their own, the same in every run with the same seed.
void SimManyTest::eachSensorHasItsOwnNoiseAndDrift() {
    const QStringList noisy{"--unpaced", "--drift", "0", "--noise", "20", "--seed", "7",
                            "--eeprom", "/nonexistent/e%n.dat"};
    QList<QByteArray> lines[2];
    for (QList<QByteArray> &run : lines) {
        Fleet fleet;
        QVERIFY(fleet.start(3, noisy));
        for (int n = 1; n <= 3; ++n) run << fleet.line(n).exchange(11, {}, kVideoBytes);
    }
    QCOMPARE(lines[0], lines[1]);
    QVERIFY(lines[0][0] != lines[0][1] && lines[0][1] != lines[0][2] && lines[0][0] != lines[0][2]);
    SimLink single;
    QVERIFY(single.start(noisy.mid(0, 7), false));  // without the EEPROM option
    QCOMPARE(single.exchange(11, {}, kVideoBytes), lines[0][0]);

    // A still object (no noise) seen at start: where the drift has it.
    Fleet drifting;
    QVERIFY(drifting.start(3, {"--unpaced", "--noise", "0", "--drift", "100", "--eeprom", "/nonexistent/e%n.dat"}));
    QSet<quint16> leftEdges;
    for (int n = 1; n <= 3; ++n) leftEdges << DataWord(drifting.line(n).frameFor(8), 0);
    QCOMPARE(leftEdges.size(), 3);
}

QTEST_GUILESS_MAIN(SimManyTest)
#include "test_sim_many.moc"
