// The strip chart: its zoom, its traces, its settings and its history.
#include "live_views_fixture.h"

using namespace ravor;
using namespace live_views;

// Checks what PlotRAWGraph puts on the strip chart: a test sets the program's global variables,
// calls it, then reads the panel or arrayNORM back. Two tests run once per data row, with the
// expected axis range or the newest sample of the five traces; the other two check the fixed chart
// settings and how the history moves. Globals and panel are shared by the tests, so init resets
// the live views before each run, and inputs must be set before the plot call.
class StripChartTest : public QObject {
    Q_OBJECT
private slots:
    // A failure here makes Qt Test skip every test below, since they all read the program's
    // panels.
    void initTestCase() { QVERIFY(ShowProgramPanels()); }
    void init() { ResetLiveViews(); }

    // The zoomed rows span the setpoint plus and minus four times the tolerance, but at least 40:
    // 500 with tolerance 50 gives 300 to 700, with tolerance 5 it gives 460 to 540. A measured
    // value outside that span moves the nearer end to itself plus a margin of 20, or of 50 from
    // tolerance 10 on, so 560 gives 580. Both ends are held within 1 to 1023.
    void stripZoomRange_data() {
        QTest::addColumn<int>("setpoint");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<int>("measured");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("maxPixel");
        QTest::addColumn<QPointF>("range");
        QTest::newRow("narrow, value above") << 500 << 5 << 560 << 1 << 1024 << QPointF(460, 580);
        QTest::newRow("narrow, value below") << 500 << 5 << 430 << 1 << 1024 << QPointF(410, 540);
        QTest::newRow("narrow, value inside") << 500 << 9 << 500 << 1 << 1024 << QPointF(460, 540);
        QTest::newRow("tolerance 9 widens by 20") << 500 << 9 << 600 << 1 << 1024 << QPointF(460, 620);
        QTest::newRow("tolerance 10 widens by 50") << 500 << 10 << 600 << 1 << 1024 << QPointF(460, 650);
        QTest::newRow("wide, value inside") << 500 << 50 << 480 << 1 << 1024 << QPointF(300, 700);
        QTest::newRow("wide, value below") << 500 << 50 << 100 << 1 << 1024 << QPointF(50, 700);
        QTest::newRow("high end 1023") << 1000 << 100 << 1000 << 1 << 1024 << QPointF(600, 1023);
        QTest::newRow("low end 1") << 20 << 30 << 20 << 1 << 1024 << QPointF(1, 140);
        // Taken as a signed 16-bit number this would be -1 and stretch the low end instead of the
        // high one.
        QTest::newRow("value 65535 unsigned") << 500 << 5 << 65535 << 1 << 1024 << QPointF(460, 1023);
        QTest::newRow("zoom off") << 500 << 5 << 560 << 0 << 1024 << QPointF(0, 1024);
        QTest::newRow("zoom off, 512 pixels") << 1000 << 100 << 1000 << 0 << 512 << QPointF(0, 512);
    }
    void stripZoomRange() {
        QFETCH(int, setpoint);
        QFETCH(int, tolerance);
        QFETCH(int, measured);
        QFETCH(int, zoom);
        QFETCH(int, maxPixel);
        QFETCH(QPointF, range);
        tVal = quint16(setpoint);
        tTol = quint16(tolerance);
        Mvalue = quint16(measured);
        ccdmaxpixel = quint16(maxPixel);
        SetCtrlVal(pHandle, PANEL_TOGGBTN_Zoom, zoom);
        PlotRAWGraph();
        QCOMPARE(Range(PANEL_STRIPCHART, VAL_LEFT_YAXIS), range);
    }

    // Traces 1 to 5 are the upper limit, the lower limit, the setpoint, the measured value and one
    // chosen by anaMode. With setpoint 1000 and tolerance 100 the upper limit 1100 is held at
    // 1023; with 20 and 30 the lower limit -10 is held at 1.
    void stripTraceValues_data() {
        QTest::addColumn<int>("setpoint");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<QList<double>>("sample");  // traces 1 to 5
        QTest::newRow("mode 0: measured value") << 500 << 50 << 0 << 300 << QList<double>{550, 450, 500, 480, 480};
        QTest::newRow("mode 1: analog max") << 500 << 50 << 1 << 300 << QList<double>{550, 450, 500, 480, 700};
        QTest::newRow("mode 3: analog max") << 500 << 50 << 3 << 300 << QList<double>{550, 450, 500, 480, 700};
        QTest::newRow("mode 2: analog min") << 500 << 50 << 2 << 300 << QList<double>{550, 450, 500, 480, 300};
        QTest::newRow("mode 4: analog min") << 500 << 50 << 4 << 300 << QList<double>{550, 450, 500, 480, 300};
        QTest::newRow("analog min 1023 is 1") << 500 << 50 << 2 << 1023 << QList<double>{550, 450, 500, 480, 1};
        QTest::newRow("mode 5: 0") << 500 << 50 << 5 << 300 << QList<double>{550, 450, 500, 480, 0};
        QTest::newRow("mode 65535: 0") << 500 << 50 << 65535 << 300 << QList<double>{550, 450, 500, 480, 0};
        QTest::newRow("upper line at most 1023") << 1000 << 100 << 0 << 300 << QList<double>{1023, 900, 1000, 480, 480};
        QTest::newRow("lower line at least 1") << 20 << 30 << 0 << 300 << QList<double>{50, 1, 20, 480, 480};
        QTest::newRow("lower line 0 becomes 1") << 30 << 30 << 0 << 300 << QList<double>{60, 1, 30, 480, 480};
    }
    void stripTraceValues() {
        QFETCH(int, setpoint);
        QFETCH(int, tolerance);
        QFETCH(int, mode);
        QFETCH(int, minimum);
        QFETCH(QList<double>, sample);
        tVal = quint16(setpoint);
        tTol = quint16(tolerance);
        anaMode = quint16(mode);
        // This value, anaMax and the row's minimum all differ, so trace 5 tells which of them the
        // mode picked.
        Mvalue = 480;
        anaMax = 700;
        anaMin = quint16(minimum);
        PlotRAWGraph();
        for (int trace = 1; trace <= kStripTraces; ++trace) {
            // The history holds one group of traces per sample, newest group last: with 100
            // samples of 5 traces the newest values sit at 495 to 499.
            QCOMPARE(arrayNORM[kStripSamples * kStripTraces - kStripTraces + trace - 1], sample[trace - 1]);
            const std::vector<double> shown = GetStripChartTrace(pHandle, PANEL_STRIPCHART, trace);
            QVERIFY(!shown.empty());
            QCOMPARE(shown.back(), sample[trace - 1]);
        }
    }

    void stripChartSettings() {
        PlotRAWGraph();
        const int colors[] = {0x008000, 0x008000, 0x000000, 0xFF0000, 0xFF0000};
        for (int trace = 1; trace <= 5; ++trace) QCOMPARE(GetTraceColor(pHandle, PANEL_STRIPCHART, trace), colors[trace - 1]);
        int value = 0;
        GetCtrlAttribute(pHandle, PANEL_STRIPCHART, ATTR_NUM_TRACES, &value);
        QCOMPARE(value, 5);
        GetCtrlAttribute(pHandle, PANEL_STRIPCHART, ATTR_POINTS_PER_SCREEN, &value);
        QCOMPARE(value, 101);
    }

    // From an empty history (as at start-up) the chart fills from the right,
    // one sample per call, oldest first.
    void stripHistoryShifts() {
        std::fill(std::begin(arrayNORM), std::end(arrayNORM), 0.0);
        tVal = 500;
        tTol = 50;
        anaMode = 0;
        // Not 0, so that the one new sample stands out from the cleared history in trace 4 and, in
        // mode 0, in trace 5 too.
        Mvalue = 1;
        PlotRAWGraph();
        for (int trace = 1; trace <= 5; ++trace) {
            const std::vector<double> shown = GetStripChartTrace(pHandle, PANEL_STRIPCHART, trace);
            QVERIFY(shown.size() >= 100);
            const std::vector<double> last(shown.end() - 100, shown.end());
            QVERIFY(std::all_of(last.begin(), last.end() - 1, [](double v) { return v == 0.0; }));
            QVERIFY(last.back() != 0.0);
        }
        // With the call above this makes 130 samples for 100 places, so the values 1 to 30 drop
        // out and 31 is the oldest left.
        for (int frame = 2; frame <= 130; ++frame) {
            Mvalue = quint16(frame);
            PlotRAWGraph();
        }
        // Trace 4 holds the measured values 31 to 130, in array and on
        // screen; the screen's 101st point is a gap, not a stale sample.
        const std::vector<double> shown = GetStripChartTrace(pHandle, PANEL_STRIPCHART, 4);
        QCOMPARE(int(shown.size()), 101);
        QVERIFY(std::isnan(shown.front()));
        for (int i = 0; i < 100; ++i) {
            // Offset 3 in each group of five is trace 4; offset 2, checked below, is trace 3, the
            // constant setpoint.
            QCOMPARE(arrayNORM[5 * i + 3], double(31 + i));
            QCOMPARE(shown[shown.size() - 100 + std::size_t(i)], double(31 + i));
            QCOMPARE(arrayNORM[5 * i + 2], 500.0);
        }
    }

};

QTEST_MAIN(StripChartTest)
#include "test_strip_chart.moc"
