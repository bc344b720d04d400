// Run statistics: each figure held to a plain two-pass computation over the
// same frames, done here in long double (mean first, then the squares about
// it); reset.
#include "live/statistics.h"

#include <QtTest>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

using namespace ravor;

namespace {
using Frames = std::vector<RunFrameValues>;

// A fixed seed: the same frames on every run and every machine (mt19937's
// output is fixed by the standard; the distributions are not, so none is used).
Frames Random(int count, std::uint32_t seed) {
    std::mt19937 random(seed);
    Frames frames(static_cast<std::size_t>(count));
    for (RunFrameValues &f : frames) {
        f.Mvalue = std::uint16_t(random());
        f.umValue = std::uint32_t(random());
        f.Ledge = std::uint16_t(random());
        f.Redge = std::uint16_t(random());
    }
    return frames;
}

RunStatistics Fed(const Frames &frames) {
    RunStatistics stats;
    for (const RunFrameValues &f : frames) stats.Add(f);
    return stats;
}

const StatSeries kAllSeries[] = {StatSeries::kMeasuredPixels, StatSeries::kMeasuredMicrometres, StatSeries::kLeftEdge,
                                 StatSeries::kRightEdge};

std::uint32_t ValueOf(const RunFrameValues &f, StatSeries series) {
    switch (series) {
    case StatSeries::kMeasuredPixels: return f.Mvalue;
    case StatSeries::kMeasuredMicrometres: return f.umValue;
    case StatSeries::kLeftEdge: return f.Ledge;
    case StatSeries::kRightEdge: return f.Redge;
    }
    return 0;
}

struct TwoPass {
    std::uint64_t count = 0;
    long double mean = 0, stddev = 0;  // stddev only from two values on
    std::uint32_t min = 0, max = 0;
};

TwoPass Reference(const std::vector<std::uint32_t> &values) {
    TwoPass r;
    r.count = values.size();
    if (values.empty()) return r;
    r.min = *std::min_element(values.begin(), values.end());
    r.max = *std::max_element(values.begin(), values.end());
    unsigned __int128 sum = 0;  // exact
    for (std::uint32_t v : values) sum += v;
    r.mean = (long double)sum / values.size();
    long double squares = 0;
    for (std::uint32_t v : values) squares += (v - r.mean) * (v - r.mean);
    if (values.size() >= 2) r.stddev = std::sqrt(squares / (values.size() - 1));
    return r;
}

TwoPass Reference(const Frames &frames, StatSeries series) {
    std::vector<std::uint32_t> values;
    for (const RunFrameValues &f : frames) values.push_back(ValueOf(f, series));
    return Reference(values);
}

// |got - want| within relTol of |want|; a relTol of 0 asks for equality.
bool Near(double got, long double want, double relTol) {
    return std::fabs((long double)got - want) <= relTol * std::fabs(want);
}

#define COMPARE_NEAR(got, want, relTol)                                                                        \
    QVERIFY2(Near(got, want, relTol),                                                                          \
             qPrintable(QStringLiteral("%1 is %2, expected %3 (relative tolerance %4)")                         \
                            .arg(#got)                                                                         \
                            .arg(double(got), 0, 'g', 17)                                                      \
                            .arg(double(want), 0, 'g', 17)                                                     \
                            .arg(relTol)))

void CompareSummary(const SeriesSummary &got, const TwoPass &want, double relTol) {
    QCOMPARE(got.count, want.count);
    QCOMPARE(got.min, want.min);
    QCOMPARE(got.max, want.max);
    QCOMPARE(got.range, want.max - want.min);
    COMPARE_NEAR(got.mean, want.mean, relTol);
    QCOMPARE(got.stddev.has_value(), want.count >= 2);
    if (got.stddev) COMPARE_NEAR(*got.stddev, want.stddev, relTol);
}

struct SeriesCase {
    const char *name;
    std::function<Frames()> frames;
    // Why each tolerance: Welford's mean and spread round once or twice a
    // frame, so their error grows at worst with n·ε relative (ε = 1.1e-16).
    // Each tolerance lies above that bound and far below what a wrong divisor
    // (n for n - 1: 1/(2n) relative) or a lost frame would change.
    double relTol;
};

const SeriesCase kSeriesCases[] = {
    // Every value less the first is 0: the sums stay 0 exactly, so the mean
    // is the value and sigma exactly 0, which "no spread" rests on.
    {"constant", [] { return Frames(1000, {.Mvalue = 1234, .umValue = 123456789, .Ledge = 1000, .Redge = 1468}); },
     0},
    // One frame: the mean is the value exactly; no sample deviation.
    {"single frame", [] { return Frames(1, {.Mvalue = 65535, .umValue = 4294967295u, .Ledge = 1, .Redge = 2}); }, 0},
    // The top value or one less, at random, 10^5 of them: at worst about 1e-11
    // (some 1e-14 in fact). Sums about 0 would lose the micrometres' spread:
    // a sum of squares entirely (ε·(2^32)^2 is some 2000 against a variance of
    // 0.25), Welford's mean and spread carried as they are about 1e-7.
    {"near the top, differing by 1",
     [] {
         std::mt19937 random(65535);
         Frames frames;
         for (int i = 0; i < 100000; ++i) {
             const unsigned low = random() & 1;
             frames.push_back({.Mvalue = std::uint16_t(65535 - low),
                               .umValue = 4294967295u - low,
                               .Ledge = std::uint16_t(65534 + low),
                               .Redge = std::uint16_t(65535 - low)});
         }
         return frames;
     },
     2e-11},
    // A few frames at both ends of each scale: at worst some 1e-15.
    {"full scale",
     [] {
         Frames frames;
         for (int i = 0; i < 10; ++i)
             frames.push_back({.Mvalue = std::uint16_t(i % 3 ? 0 : 65535),
                               .umValue = i % 2 ? 0u : 4294967295u,
                               .Ledge = std::uint16_t(i * 7000),
                               .Redge = std::uint16_t(65535 - i)});
         return frames;
     },
     1e-13},
    // 10^6 frames: at worst about 1e-10; wrong divisor 5e-7.
    {"a million random frames", [] { return Random(1000000, 20240611); }, 1e-9},
};

}  // namespace

class StatisticsTest : public QObject {
    Q_OBJECT

private slots:
    void series_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(kSeriesCases)); ++i) QTest::newRow(kSeriesCases[i].name) << i;
    }
    void series() {
        QFETCH(int, index);
        const SeriesCase &c = kSeriesCases[index];
        const Frames frames = c.frames();
        const RunStatistics stats = Fed(frames);
        QCOMPARE(stats.Frames(), frames.size());
        for (StatSeries series : kAllSeries) {
            CompareSummary(stats.Summary(series), Reference(frames, series), c.relTol);
            if (QTest::currentTestFailed()) QFAIL(qPrintable(QStringLiteral("in series %1").arg(int(series))));
        }
    }

    void nothingFed() {
        const RunStatistics stats;
        QCOMPARE(stats.Frames(), 0u);
        const SeriesSummary s = stats.Summary(StatSeries::kMeasuredMicrometres);
        QCOMPARE(s.count, 0u);
        QVERIFY(!s.stddev);
    }

    // After a reset the statistics are those of a fresh start: the same
    // frames through the same operations give the same numbers to the bit.
    void reset() {
        const Frames before = Random(7, 1);
        const Frames after = Random(4, 2);
        RunStatistics stats = Fed(before);
        stats.Reset();
        QCOMPARE(stats.Frames(), 0u);
        for (const RunFrameValues &f : after) stats.Add(f);
        const RunStatistics fresh = Fed(after);

        for (StatSeries series : kAllSeries) {
            const SeriesSummary got = stats.Summary(series), want = fresh.Summary(series);
            QCOMPARE(got.count, want.count);
            QCOMPARE(got.mean, want.mean);
            QCOMPARE(got.min, want.min);
            QCOMPARE(got.max, want.max);
            QVERIFY(got.stddev == want.stddev);
        }
    }
};

QTEST_APPLESS_MAIN(StatisticsTest)
#include "test_statistics.moc"
