// Run statistics: each figure held to a plain two-pass computation over the
// same frames, done here in long double (mean first, then the squares about
// it); the capability rules; the histogram's bins and edges; reset.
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

// Frames with the given measured values (pixels) against one band; the other
// values follow from the measured one, so that every series varies.
Frames Measured(std::uint16_t tVal, std::uint16_t tTol, const std::vector<std::uint16_t> &values) {
    Frames frames;
    for (std::uint16_t v : values)
        frames.push_back({.Mvalue = v,
                          .umValue = 7u * v + 3,
                          .Ledge = std::uint16_t(v / 2),
                          .Redge = std::uint16_t(v / 2 + 400),
                          .tVal = tVal,
                          .tTol = tTol});
    return frames;
}

Frames Join(std::initializer_list<Frames> parts) {
    Frames all;
    for (const Frames &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A fixed seed: the same frames on every run and every machine (mt19937's
// output is fixed by the standard; the distributions are not, so none is used).
Frames Random(int count, std::uint32_t seed) {
    std::mt19937 random(seed);
    Frames frames(std::size_t(count), RunFrameValues{.tVal = 32768, .tTol = 16000});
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

// Count of frames whose measured value lies outside their own band, by
// hand in 64 bits.
std::uint64_t OutsideByHand(const Frames &frames) {
    std::uint64_t outside = 0;
    for (const RunFrameValues &f : frames) {
        const std::int64_t v = f.Mvalue, lower = std::int64_t(f.tVal) - f.tTol, upper = std::int64_t(f.tVal) + f.tTol;
        if (v < lower || v > upper) ++outside;
    }
    return outside;
}

struct CapabilityCase {
    const char *name;
    Frames frames;
    CapabilityStatus status;
    std::uint64_t bandChanges;
};

const CapabilityCase kCapabilityCases[] = {
    {"no frames", {}, CapabilityStatus::kFewerThanTwoFrames, 0},
    {"one frame", Measured(100, 10, {95}), CapabilityStatus::kFewerThanTwoFrames, 0},
    {"no spread", Measured(100, 10, {97, 97, 97, 97}), CapabilityStatus::kNoSpread, 0},
    {"spread", Measured(100, 10, {92, 97, 99, 104, 101}), CapabilityStatus::kAvailable, 0},
    {"band changed, one frame since", Join({Measured(100, 10, {92, 97, 99}), Measured(100, 20, {99})}),
     CapabilityStatus::kFewerThanTwoSinceBandChange, 1},
    // The run as a whole spreads; the frames since the change do not.
    {"band changed, no spread since", Join({Measured(100, 10, {92, 97, 99}), Measured(200, 10, {203, 203, 203})}),
     CapabilityStatus::kNoSpread, 1},
    // Far off before the change: counted on, they would sink both figures.
    {"band changed, counted afresh",
     Join({Measured(100, 10, {0, 500, 1000, 20}), Measured(300, 15, {295, 300, 302, 310})}),
     CapabilityStatus::kAvailable, 1},
    {"band changed and back", Join({Measured(100, 10, {92, 97}), Measured(100, 12, {99, 98}), Measured(100, 10, {95, 101, 102})}),
     CapabilityStatus::kAvailable, 2},
    {"mean above the band: Cpk below 0", Measured(100, 5, {110, 112, 111}), CapabilityStatus::kAvailable, 0},
    {"zero tolerance: Cp 0, Cpk below 0", Measured(100, 0, {100, 101, 102}), CapabilityStatus::kAvailable, 0},
    // The lower end is -3: taken unsigned it would wrap to 65533.
    {"band reaching below 0", Measured(2, 5, {0, 1, 3, 4}), CapabilityStatus::kAvailable, 0},
    // The upper end is 65545: taken in 16 bits it would wrap to 9.
    {"band reaching past 65535", Measured(65530, 15, {65520, 65530, 65535}), CapabilityStatus::kAvailable, 0},
};

// The frames capability counts: those since the band last changed.
Frames SinceBandChange(const Frames &frames) {
    std::size_t start = 0;
    for (std::size_t i = 1; i < frames.size(); ++i)
        if (frames[i].tVal != frames[i - 1].tVal || frames[i].tTol != frames[i - 1].tTol) start = i;
    return Frames(frames.begin() + std::ptrdiff_t(start), frames.end());
}

// Histogram bins by their edges: first + i·(last - first + 1)/bins, each
// value v standing for [v, v + 1). -1: below first; bins: above last.
int BinByEdges(std::uint16_t value, int bins, std::uint16_t first, std::uint16_t last) {
    if (value < first) return -1;
    if (value > last) return bins;
    std::vector<long double> edges;
    for (int i = 0; i <= bins; ++i) edges.push_back(first + (long double)i * (last - first + 1) / bins);
    return int(std::upper_bound(edges.begin(), edges.end(), (long double)value) - edges.begin()) - 1;
}
}  // namespace

Q_DECLARE_METATYPE(Frames)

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
        QCOMPARE(stats.OutOfToleranceShare(), 0.0);
    }

    // One frame against its own band: both ends inside, worked out signed.
    void toleranceRule_data() {
        QTest::addColumn<int>("tVal");
        QTest::addColumn<int>("tTol");
        QTest::addColumn<int>("Mvalue");
        QTest::addColumn<bool>("outside");
        QTest::newRow("lower end") << 100 << 10 << 90 << false;
        QTest::newRow("upper end") << 100 << 10 << 110 << false;
        QTest::newRow("one below") << 100 << 10 << 89 << true;
        QTest::newRow("one above") << 100 << 10 << 111 << true;
        QTest::newRow("zero tolerance, on the setpoint") << 100 << 0 << 100 << false;
        QTest::newRow("zero tolerance, one off") << 100 << 0 << 99 << true;
        QTest::newRow("band reaching below 0, at 0") << 5 << 10 << 0 << false;
        QTest::newRow("band reaching below 0, above it") << 5 << 10 << 16 << true;
        QTest::newRow("band reaching past 65535, at 65535") << 65530 << 10 << 65535 << false;
        QTest::newRow("band reaching past 65535, below it") << 65530 << 10 << 65519 << true;
        QTest::newRow("widest band") << 65535 << 65535 << 0 << false;
    }
    void toleranceRule() {
        QFETCH(int, tVal);
        QFETCH(int, tTol);
        QFETCH(int, Mvalue);
        QFETCH(bool, outside);
        const RunStatistics stats = Fed(Measured(std::uint16_t(tVal), std::uint16_t(tTol), {std::uint16_t(Mvalue)}));
        QCOMPARE(stats.OutOfTolerance(), std::uint64_t(outside));
        QCOMPARE(stats.OutOfToleranceShare(), outside ? 1.0 : 0.0);
    }

    // Bursts out of tolerance within a run, each frame against its own band.
    void toleranceBurst_data() {
        QTest::addColumn<Frames>("frames");
        const Frames inBand = Measured(500, 20, {480, 490, 500, 510, 520, 499, 501, 485, 515, 500});
        QTest::newRow("burst above") << Join({inBand, Measured(500, 20, {521, 530, 600, 65535}), inBand});
        QTest::newRow("burst below") << Join({inBand, inBand, Measured(500, 20, {479, 300, 0})});
        QTest::newRow("burst at both ends, edges between")
            << Join({Measured(500, 20, {480, 479, 520, 521, 480, 0, 520, 65535}), inBand});
        // The measured value stays; the setpoint moves away and back.
        QTest::newRow("burst as the setpoint moves")
            << Join({inBand, Measured(560, 20, {500, 510, 520, 540}), Measured(500, 20, {500, 510, 520, 540})});
        QTest::newRow("random frames") << Random(20000, 7);
    }
    void toleranceBurst() {
        QFETCH(Frames, frames);
        const RunStatistics stats = Fed(frames);
        const std::uint64_t outside = OutsideByHand(frames);
        QVERIFY(outside > 0);  // the case has a burst to count
        QCOMPARE(stats.OutOfTolerance(), outside);
        // One division of the same two whole numbers on both sides: equal to the bit.
        COMPARE_NEAR(stats.OutOfToleranceShare(), (long double)(double(outside) / double(frames.size())), 0);
    }

    void capability_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(kCapabilityCases)); ++i) QTest::newRow(kCapabilityCases[i].name) << i;
    }
    void capability() {
        QFETCH(int, index);
        const CapabilityCase &c = kCapabilityCases[index];
        const Capability got = Fed(c.frames).CapabilityNow();
        QCOMPARE(got.status, c.status);
        QCOMPARE(got.bandChanges, c.bandChanges);

        const Frames counted = SinceBandChange(c.frames);
        const TwoPass want = Reference(counted, StatSeries::kMeasuredPixels);
        // A few frames: the mean and sigma round a handful of times.
        CompareSummary(got.measured, want, 1e-13);
        if (!counted.empty()) {
            QCOMPARE(got.setpoint, counted.back().tVal);
            QCOMPARE(got.tolerance, counted.back().tTol);
        }
        if (c.status != CapabilityStatus::kAvailable) {
            QCOMPARE(got.cp, 0.0);
            QCOMPARE(got.cpk, 0.0);
            return;
        }
        const long double lower = (long double)got.setpoint - got.tolerance;
        const long double upper = (long double)got.setpoint + got.tolerance;
        const long double cp = 2.0L * got.tolerance / (6 * want.stddev);
        const long double cpk = std::min(upper - want.mean, want.mean - lower) / (3 * want.stddev);
        // Cp and Cpk add a subtraction and a division to the above; Cpk's
        // difference is of numbers within a few hundred of each other.
        COMPARE_NEAR(got.cp, cp, 1e-12);
        COMPARE_NEAR(got.cpk, cpk, 1e-12);
    }

    // Cp and Cpk worked out by hand, which holds the reference above to the
    // textbook: 98, 100, 102 give mean 100, sigma 2; against 101 ± 6 (95..107)
    // Cp = 12 / 12 = 1 and Cpk = min(7, 5) / 6 = 5/6.
    void capabilityByHand() {
        const Capability c = Fed(Measured(101, 6, {98, 100, 102})).CapabilityNow();
        QCOMPARE(c.status, CapabilityStatus::kAvailable);
        // Values this small stay exact but for the last division or two.
        COMPARE_NEAR(c.cp, 1.0L, 1e-15);
        COMPARE_NEAR(c.cpk, 5.0L / 6, 1e-15);
    }

    // Where one value lands, for bins over a range: -1 below it, bins above it.
    void histogramBin_data() {
        QTest::addColumn<int>("bins");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("bin");
        // 10..19 in 5 bins of 2: edges at 10, 12, 14, 16, 18, 20.
        QTest::newRow("first value") << 5 << 10 << 19 << 10 << 0;
        QTest::newRow("just before an edge") << 5 << 10 << 19 << 11 << 0;
        QTest::newRow("on an edge: the bin that begins there") << 5 << 10 << 19 << 12 << 1;
        QTest::newRow("last value") << 5 << 10 << 19 << 19 << 4;
        QTest::newRow("below the range") << 5 << 10 << 19 << 9 << -1;
        QTest::newRow("above the range") << 5 << 10 << 19 << 20 << 5;
        // 10..19 in 4 bins of 2.5: edges at 10, 12.5, 15, 17.5, 20.
        QTest::newRow("uneven bins, before a half edge") << 4 << 10 << 19 << 12 << 0;
        QTest::newRow("uneven bins, after a half edge") << 4 << 10 << 19 << 13 << 1;
        QTest::newRow("uneven bins, on a whole edge") << 4 << 10 << 19 << 15 << 2;
        // 10..11 in 4 bins of half a pixel: 11 starts bin 2.
        QTest::newRow("bins narrower than a pixel") << 4 << 10 << 11 << 11 << 2;
        QTest::newRow("ends the other way round") << 5 << 19 << 10 << 12 << 1;
        QTest::newRow("one value, on it") << 3 << 7 << 7 << 7 << 0;
        QTest::newRow("one value, above it") << 3 << 7 << 7 << 8 << 3;
        QTest::newRow("whole scale, top") << 1 << 0 << 65535 << 65535 << 0;
        QTest::newRow("whole scale in pixels, top") << 65536 << 0 << 65535 << 65535 << 65535;
        QTest::newRow("whole scale in pixels, bottom") << 65536 << 0 << 65535 << 0 << 0;
    }
    void histogramBin() {
        QFETCH(int, bins);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, value);
        QFETCH(int, bin);
        const RunStatistics stats = Fed(Measured(0, 0, {std::uint16_t(value)}));
        std::vector<std::uint64_t> counts(std::size_t(bins), 99);  // all overwritten
        const HistogramFill fill = stats.MeasuredHistogram(counts, std::uint16_t(first), std::uint16_t(last));
        QCOMPARE(int(fill.first), std::min(first, last));
        QCOMPARE(int(fill.last), std::max(first, last));
        QCOMPARE(fill.below, std::uint64_t(bin < 0));
        QCOMPARE(fill.above, std::uint64_t(bin == bins));
        for (int i = 0; i < bins; ++i)
            if (counts[std::size_t(i)] != std::uint64_t(i == bin))
                QFAIL(qPrintable(QStringLiteral("bin %1 holds %2").arg(i).arg(counts[std::size_t(i)])));
    }

    // Many values against bins found by searching their edges; the range
    // given, or the least to the greatest value seen.
    void histogramCounts_data() {
        QTest::addColumn<int>("bins");
        QTest::addColumn<int>("first");  // -1: the range seen
        QTest::addColumn<int>("last");
        QTest::newRow("range seen, 7 bins") << 7 << -1 << -1;
        QTest::newRow("range seen, more bins than values") << 5000 << -1 << -1;
        QTest::newRow("part of the range, 10 bins") << 10 << 1000 << 2999;
        QTest::newRow("part of the range, uneven bins") << 13 << 1500 << 2400;
    }
    void histogramCounts() {
        QFETCH(int, bins);
        QFETCH(int, first);
        QFETCH(int, last);
        std::vector<std::uint16_t> values;
        std::mt19937 random(99);
        for (int i = 0; i < 20000; ++i)  // 500..3545, denser in the middle
            values.push_back(std::uint16_t(500 + random() % 1024 + random() % 1024 + random() % 1000));
        const Frames frames = Measured(0, 0, values);
        const RunStatistics stats = Fed(frames);
        const TwoPass seen = Reference(frames, StatSeries::kMeasuredPixels);
        const bool rangeSeen = first < 0;
        if (rangeSeen) {
            first = int(seen.min);
            last = int(seen.max);
        }

        std::vector<std::uint64_t> want(static_cast<std::size_t>(bins));
        std::uint64_t below = 0, above = 0;
        for (const RunFrameValues &f : frames) {
            const int bin = BinByEdges(f.Mvalue, bins, std::uint16_t(first), std::uint16_t(last));
            if (bin < 0) ++below;
            else if (bin == bins) ++above;
            else ++want[std::size_t(bin)];
        }
        QVERIFY(rangeSeen == (below + above == 0));

        std::vector<std::uint64_t> got(static_cast<std::size_t>(bins));
        const HistogramFill fill = rangeSeen ? stats.MeasuredHistogram(got)
                                             : stats.MeasuredHistogram(got, std::uint16_t(first), std::uint16_t(last));
        QCOMPARE(int(fill.first), first);
        QCOMPARE(int(fill.last), last);
        QCOMPARE(fill.below, below);
        QCOMPARE(fill.above, above);
        QVERIFY(got == want);
    }

    void histogramOfNothing() {
        const RunStatistics stats;
        std::vector<std::uint64_t> counts(4, 99);
        const HistogramFill fill = stats.MeasuredHistogram(counts);
        QVERIFY(counts == std::vector<std::uint64_t>(4, 0));
        QCOMPARE(fill.below + fill.above, 0u);
    }

    // After a reset the statistics are those of a fresh start: the same
    // frames through the same operations give the same numbers to the bit.
    void reset() {
        const Frames before = Join({Measured(100, 10, {0, 50, 90, 111, 65535}), Measured(120, 5, {7, 8})});
        const Frames after = Measured(300, 15, {290, 305, 320, 301});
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
        QCOMPARE(stats.OutOfTolerance(), fresh.OutOfTolerance());
        const Capability got = stats.CapabilityNow(), want = fresh.CapabilityNow();
        QCOMPARE(got.status, want.status);
        QCOMPARE(got.bandChanges, 0u);
        QCOMPARE(got.cp, want.cp);
        QCOMPARE(got.cpk, want.cpk);
        std::vector<std::uint64_t> gotBins(65536), wantBins(65536);
        stats.MeasuredHistogram(gotBins, 0, 65535);
        fresh.MeasuredHistogram(wantBins, 0, 65535);
        QVERIFY(gotBins == wantBins);
    }
};

QTEST_APPLESS_MAIN(StatisticsTest)
#include "test_statistics.moc"
