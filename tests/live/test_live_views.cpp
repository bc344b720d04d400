// The run frame copy, the bar graph with its readouts, the strip chart and
// the video graph, checked on the real panels' graph state.
#include "link/com232.h"
#include "live/gui.h"
#include "platform/observe.h"
#include "platform/userint.h"
#include "support/panel_fixture.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QList>
#include <QPointF>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace ravor;

namespace {
// The two colours double as keys. Bars() sorts the rectangles on the bar graph by them, so they
// have to equal the colours that PlotVIDEOBarGraph draws with.
constexpr int kRed = 0xFF0000;
constexpr int kGreen = 0x00FF00;

// The bars of one colour, as (left, right) in plotting order; the fill and
// the heights must match the colour's band.
QList<QPointF> Bars(int color) {
    // Reads back what is on the graph and does not recompute anything. A mismatch can't be
    // reported from here, because the QCOMPARE belongs to the caller, so it comes back as a list
    // holding one impossible bar, which makes that comparison fail.
    QList<QPointF> bars;
    for (const PlotInfo &p : GetGraphPlots(pHandle, PANEL_BARGRAPH)) {
        if (p.kind != PlotInfo::Rectangle || p.color != color) continue;
        // The two sentinels differ so that the failure output tells the cases apart: -1e9 stands
        // for a wrong fill colour, -2e9 for a wrong height.
        if (p.fillColor != color) return {QPointF(-1e9, -1e9)};
        // The red band runs from 0.25 to 1.0 and the green one from 0.0 to 0.35. They overlap
        // between 0.25 and 0.35, which is why greenBars() also checks the drawing order.
        const double bottom = color == kRed ? 0.25 : 0.0, top = color == kRed ? 1.0 : 0.35;
        if (p.y1 != bottom || p.y2 != top) return {QPointF(-2e9, -2e9)};
        bars.append(QPointF(p.x1, p.x2));
    }
    return bars;
}

// A bar from a to b as the graph keeps it (left end first).
QPointF Bar(double a, double b) { return QPointF(std::min(a, b), std::max(a, b)); }

// Cursor n of the bar graph as (x, y). Both start at -1, a position no test expects, so a call
// that leaves them alone shows up as a failure instead of passing as 0.
QPointF Cursor(int n) {
    double x = -1, y = -1;
    GetGraphCursor(pHandle, PANEL_BARGRAPH, n, &x, &y);
    return QPointF(x, y);
}

// The (low, high) ends of an axis. The scaling mode is fetched because the call delivers it too,
// but it is dropped. The ends start at -1, which no expected range contains.
QPointF Range(int control, int axis) {
    int mode = -1;
    double lo = -1, hi = -1;
    GetAxisScalingMode(pHandle, control, axis, &mode, &lo, &hi);
    return QPointF(lo, hi);
}

// Reads a control into a T. The value is zeroed first, so the result is defined even if the call
// writes nothing. The caller picks T to suit the control, for example unsigned int for the um
// readout, whose test value 70000 does not fit in 16 bits.
template <typename T>
T Value(int panel, int control) {
    T v{};
    GetCtrlVal(panel, control, &v);
    return v;
}

// Sets the values that CopyRunFrame fills to 0, except the setpoint tVal and the tolerance tTol. A
// test that depends on those two sets them itself.
void ClearLiveVariables() {
    Ledge = Redge = Mvalue = edcnt = mvstart = mvend = pixdelta = anaMax = anaMin = in0 = 0;
    umValue = 0;
}
}  // namespace

// Each test sets the program's global variables, calls one drawing or copying function and reads
// the result back from the panels or the globals. A slot named x_data() supplies the rows for x(),
// and Qt Test runs x() once per row. The panels and globals are shared by the whole run, so
// whatever a test changes stays changed until init() or another test resets it.
class LiveViewsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test. The panels have to be loaded before init() sets controls
    // on them, and the main panel is displayed because the threshold tests give one of its boxes
    // the focus and send it keys.
    void initTestCase() {
        QVERIFY(LoadProgramPanels());
        DisplayPanel(pHandle);
    }

    // Runs before each test function and again before each data row, so rows do not depend on
    // their order.
    void init() {
        InitVars();
        ClearLiveVariables();
        // Type 103 is the case in which the plot keeps pixE as set. Rows that use it leave it
        // behind, so each test starts from type 0 and a 1024-pixel CCD, and a test that wants
        // something else says so.
        ccdtype = 0;
        ccdmaxpixel = 1024;
        // Tests leave these controls switched on, for instance the zoom rows that end with the
        // toggle at 1. Without the reset, a later strip chart test would start zoomed.
        SetCtrlVal(pPopup, POPUP_CheckStep1, 0);
        SetCtrlVal(pPopup, POPUP_CheckStep2, 0);
        SetCtrlVal(pHandle, PANEL_TOGGBTN_Zoom, 0);
    }

    // ---- run frame -------------------------------------------------------

    void runFrameCopy_data() {
        // Qt Test wants each value streamed into a row to have exactly the type of its column.
        // That is why the rows wrap their literals in quint16 and write the um values with a u
        // suffix.
        QTest::addColumn<int>("count");
        QTest::addColumn<quint16>("word3");
        QTest::addColumn<quint16>("word4");
        QTest::addColumn<uint>("um");
        QTest::addColumn<quint16>("in0Expected");
        // The um value is word 3 plus 65536 times word 4: 1 * 65536 + 5 = 65541.
        QTest::newRow("um 2^16 + 5") << kRunLoopWords << quint16(5) << quint16(1) << 65541u << quint16(13013);
        QTest::newRow("um high half 0") << kRunLoopWords << quint16(777) << quint16(0) << 777u << quint16(13013);
        QTest::newRow("um all bits") << kRunLoopWords << quint16(0xFFFF) << quint16(0xFFFF) << 0xFFFFFFFFu
                                     << quint16(13013);
        // 0x8000 has the top bit of a 16-bit word set. Added as unsigned, it gives 2 * 65536 +
        // 32768 = 0x28000; sign-extended on the way to 32 bits, it would spoil the high half.
        QTest::newRow("low half 0x8000 stays unsigned")
            << kRunLoopWords << quint16(0x8000) << quint16(2) << 0x28000u << quint16(13013);
        // The shorter count stops before word 13, so in0 keeps the 4242 that the test puts there,
        // while the other words are still copied.
        QTest::newRow("video loop leaves in0") << kVideoLoopWords << quint16(5) << quint16(1) << 65541u
                                               << quint16(4242);
    }
    void runFrameCopy() {
        QFETCH(int, count);
        QFETCH(quint16, word3);
        QFETCH(quint16, word4);
        QFETCH(uint, um);
        QFETCH(quint16, in0Expected);
        // A start value that differs from word 13 (13013), so that "copied" and "left alone" can
        // be told apart.
        in0 = 4242;
        // Nearly all words differ from one another, so a word copied to the wrong variable is
        // noticed. The words from index 13 on also differ from the 1 and 1024 that pixB and pixE
        // must still hold at the end.
        const unsigned short words[PNUM] = {101, 202, 303, word3, word4, 505, 606, 2, 808, 909,
                                            1010, 1111, 1212, 13013, 0xAAAA, 0x5555};
        std::memcpy(pp, words, sizeof pp);
        CopyRunFrame(count);
        QCOMPARE(Ledge, quint16(101));
        QCOMPARE(Redge, quint16(202));
        QCOMPARE(Mvalue, quint16(303));
        QCOMPARE(umValue, um);
        QCOMPARE(tVal, quint16(505));
        QCOMPARE(tTol, quint16(606));
        QCOMPARE(edcnt, quint16(2));
        QCOMPARE(mvstart, quint16(808));
        QCOMPARE(mvend, quint16(909));
        QCOMPARE(pixdelta, quint16(1010));
        QCOMPARE(anaMax, quint16(1111));
        QCOMPARE(anaMin, quint16(1212));
        QCOMPARE(in0, in0Expected);
        // Words 14 and 15 land nowhere: the parameter words they share an
        // index with keep their values.
        QCOMPARE(pixB, quint16(1));
        QCOMPARE(pixE, quint16(1024));
    }

    // ---- bar graph -------------------------------------------------------

    void positionCursor_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("type");  // ccdtype: 103 keeps pixE
        QTest::addColumn<int>("begin"); // pixB
        QTest::addColumn<int>("end");   // pixE
        QTest::addColumn<int>("maxPixel");
        QTest::addColumn<double>("expected");
        QTest::newRow("mode 0: left edge") << 0 << 300 << 701 << 0 << 1 << 1024 << 1024 << 300.0;
        QTest::newRow("mode 1: right edge") << 1 << 300 << 701 << 0 << 1 << 1024 << 1024 << 701.0;
        // (300 + 701) / 2 is 500.5, and the expected 500 shows that the half is cut off, not
        // rounded up. The rows for modes 3 and 65535 expect the same, so any mode other than 0 and
        // 1 tried here falls into the centre case.
        QTest::newRow("mode 2: centre, truncated") << 2 << 300 << 701 << 0 << 1 << 1024 << 1024 << 500.0;
        QTest::newRow("mode 3 like 2") << 3 << 300 << 701 << 0 << 1 << 1024 << 1024 << 500.0;
        QTest::newRow("mode 65535 like 2") << 65535 << 300 << 701 << 0 << 1 << 1024 << 1024 << 500.0;
        // With one edge missing (0) there is no centre. Averaging anyway would give 350 here;
        // instead the position counts as 0 and is raised to the lower limit 1.
        QTest::newRow("mode 2, no left edge") << 2 << 0 << 701 << 0 << 1 << 1024 << 1024 << 1.0;
        QTest::newRow("mode 2, no right edge") << 2 << 300 << 0 << 0 << 1 << 1024 << 1024 << 1.0;
        // From here on the rows test the limits. Type 103 is used where pixB or pixE should act as
        // set: edge 50 rises to pixB 100, and in the next row edge 900 drops to pixE 800.
        QTest::newRow("below pixB") << 0 << 50 << 0 << 103 << 100 << 1024 << 1024 << 100.0;
        QTest::newRow("above pixE of type 103") << 1 << 0 << 900 << 103 << 1 << 800 << 1024 << 800.0;
        // Even with pixB at 0 the position does not go below 1.
        QTest::newRow("pixB 0, edge 0: at least 1") << 0 << 0 << 0 << 103 << 0 << 1024 << 1024 << 1.0;
        QTest::newRow("pixE beyond the CCD") << 1 << 0 << 1400 << 103 << 1 << 1500 << 1024 << 1024.0;
        // 65535 has to count as a large number and end at the upper limit. Taken as a signed
        // 16-bit value it would be -1 and end at the lower one. The limit is 1024 and not the 600
        // given for pixE, because type 0 sets pixE to the CCD size first.
        QTest::newRow("edge 65535 compared unsigned") << 0 << 65535 << 0 << 0 << 1 << 600 << 1024 << 1024.0;
        QTest::newRow("512-pixel CCD") << 1 << 0 << 700 << 0 << 1 << 1024 << 512 << 512.0;
    }
    void positionCursor() {
        QFETCH(int, mode);
        QFETCH(int, left);
        QFETCH(int, right);
        QFETCH(int, type);
        QFETCH(int, begin);
        QFETCH(int, end);
        QFETCH(int, maxPixel);
        QFETCH(double, expected);
        eMode = quint16(mode);
        Ledge = quint16(left);
        Redge = quint16(right);
        ccdtype = quint16(type);
        pixB = quint16(begin);
        pixE = quint16(end);
        ccdmaxpixel = quint16(maxPixel);
        // Cursors 2 and 3 show the edge window just as it is. 17 lies below the pixB of 100 in one
        // row and 999 above the 512-pixel CCD in another, so limiting them like cursor 1 would be
        // noticed.
        eBeg = 17;
        eEnd = 999;
        PlotVIDEOBarGraph();
        QCOMPARE(Cursor(1), QPointF(expected, 1.0));
        QCOMPARE(Cursor(2), QPointF(17, 1.0));
        QCOMPARE(Cursor(3), QPointF(999, 1.0));
    }

    void pixelRangeAndAxis_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("maxPixel");
        QTest::addColumn<int>("endAfter");
        // For a type other than 103 the plot overwrites pixE with ccdmaxpixel, so drawing has a
        // lasting effect on a global: 600 becomes 1024. The x axis then ends at the new value.
        QTest::newRow("pixE 600 on a 1024-pixel CCD") << 0 << 600 << 1024 << 1024;
        QTest::newRow("512-pixel CCD") << 5 << 1024 << 512 << 512;
        QTest::newRow("type 103 keeps the user's range") << 103 << 600 << 1024 << 600;
    }
    void pixelRangeAndAxis() {
        QFETCH(int, type);
        QFETCH(int, end);
        QFETCH(int, maxPixel);
        QFETCH(int, endAfter);
        ccdtype = quint16(type);
        pixE = quint16(end);
        ccdmaxpixel = quint16(maxPixel);
        PlotVIDEOBarGraph();
        QCOMPARE(int(pixE), endAfter);
        QCOMPARE(Range(PANEL_BARGRAPH, VAL_XAXIS), QPointF(1.0, endAfter));
        QCOMPARE(Range(PANEL_BARGRAPH, VAL_LEFT_YAXIS), QPointF(0.0, 1.0));  // never rescaled
    }

    // What a value typed into one of the four boxes of the edge window and
    // the pixel range becomes, at the ends of the value range too.
    void edgeWindowEdits_data() {
        QTest::addColumn<int>("box");
        QTest::addColumn<int>("typed");
        QTest::addColumn<QList<int>>("window");  // eBeg, eEnd, pixB, pixE
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("limited");
        QTest::addColumn<bool>("edgeTakes");
        const int left = int(EdgeBox::kEdgeLeft), right = int(EdgeBox::kEdgeRight);
        const int begin = int(EdgeBox::kPixelBegin), end = int(EdgeBox::kPixelEnd);
        // The usual starting point: an edge window of 100 to 900 inside a pixel range of 1 to
        // 1024.
        const QList<int> window{100, 900, 1, 1024};
        QTest::newRow("left in range") << left << 500 << window << 500 << false << false;
        QTest::newRow("left at pixE") << left << 1024 << window << 1024 << false << false;
        // An edge outside the pixel range is not set to the limit itself but one pixel inside it:
        // the left edge becomes pixE - 1, here 1023, and further down the right edge becomes pixB
        // + 1. Typing exactly the limit is accepted, as the row above shows.
        QTest::newRow("left beyond pixE") << left << 1025 << window << 1023 << true << true;
        // pixE - 1 would wrap to 65535 in 16 bits when pixE is 0, so the result stops at 0. The
        // row for the right edge with pixB 65535 is the same case at the upper end.
        QTest::newRow("left, range 0..0: never wraps") << left << 5 << QList<int>{100, 900, 0, 0} << 0 << true << true;
        QTest::newRow("left 0, range 0..0") << left << 0 << QList<int>{100, 900, 0, 0} << 0 << false << false;
        // The range is upside down, from 10 to 6. The typed 5 lies below pixB, and the replacement
        // pixE - 1 is 5 again. The edit must still report limited, so that flag can't be derived
        // by comparing the shown value with the typed one.
        QTest::newRow("left limited back to the value typed") << left << 5 << QList<int>{100, 900, 10, 6} << 5 << true
                                                              << true;
        QTest::newRow("right at pixB") << right << 1 << window << 1 << false << false;
        QTest::newRow("right below pixB") << right << 0 << QList<int>{100, 900, 5, 1024} << 6 << true << true;
        QTest::newRow("right, pixB 65535: never wraps") << right << 5 << QList<int>{100, 900, 65535, 1024} << 65535
                                                        << true << true;
        QTest::newRow("right limited back to the value typed") << right << 11 << QList<int>{100, 900, 10, 5} << 11
                                                               << true << true;
        // The range boxes work the other way round: a new pixB beyond eBeg is accepted and moves
        // eBeg along, which edgeTakes reports. Only the opposite edge limits it, as the next row
        // shows, where 900 meets eEnd and becomes eEnd - 1 = 899.
        QTest::newRow("begin inside the window pulls eBeg") << begin << 300 << window << 300 << false << true;
        QTest::newRow("begin at eEnd") << begin << 900 << window << 899 << true << true;
        QTest::newRow("begin below eBeg") << begin << 50 << window << 50 << false << false;
        // With eEnd at 0 there is no room below it, and eEnd - 1 would wrap. The typed 5 is
        // therefore kept without a limit, and eBeg still follows because 5 is above 0.
        QTest::newRow("begin, eEnd 0: never wraps") << begin << 5 << QList<int>{0, 0, 1, 1024} << 5 << false << true;
        QTest::newRow("begin 0, window 0..0") << begin << 0 << QList<int>{0, 0, 1, 1024} << 0 << false << false;
        QTest::newRow("end inside the window pulls eEnd") << end << 700 << window << 700 << false << true;
        // The mirror image of the pixB case: 100 meets eBeg, so pixE becomes eBeg + 1 = 101, and
        // eEnd follows because 101 is below 900.
        QTest::newRow("end at eBeg") << end << 100 << window << 101 << true << true;
        QTest::newRow("end above eEnd") << end << 950 << window << 950 << false << false;
        // eBeg + 1 would wrap to 0 here, so no limit applies and the typed 3 stays. It is below
        // eEnd 900, so eEnd follows.
        QTest::newRow("end, eBeg 65535: never wraps") << end << 3 << QList<int>{65535, 900, 1, 1024} << 3 << false
                                                      << true;
        QTest::newRow("end 65535, window 65535..65535") << end << 65535 << QList<int>{65535, 65535, 1, 1024} << 65535
                                                        << false << false;
    }
    void edgeWindowEdits() {
        QFETCH(int, box);
        QFETCH(int, typed);
        QFETCH(QList<int>, window);
        QFETCH(int, shown);
        QFETCH(bool, limited);
        QFETCH(bool, edgeTakes);
        // The current window is passed in as a value and the answer comes back as a value, so this
        // test needs neither panels nor globals. The order of the four numbers must match the
        // window column.
        const EdgeWindow now{quint16(window[0]), quint16(window[1]), quint16(window[2]), quint16(window[3])};
        const EdgeWindowEdit edit = EditEdgeWindow(EdgeBox(box), quint16(typed), now);
        QCOMPARE(int(edit.shown), shown);
        QCOMPARE(edit.limited, limited);
        QCOMPARE(edit.edgeTakes, edgeTakes);
    }

    void redBars_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("stop");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::addColumn<QList<QPointF>>("bars");
        // With a single edge, the order of mvstart and mvend picks the side that is filled: start
        // below end fills from the edge to 1024, and equal or greater fills from 1 to the edge.
        // Only Ledge counts; the 700 given for Redge is not used.
        QTest::newRow("one edge, start < end") << 1 << 10 << 20 << 300 << 700 << QList{Bar(300, 1024)};
        QTest::newRow("one edge, start = end") << 1 << 20 << 20 << 300 << 700 << QList{Bar(1, 300)};
        QTest::newRow("one edge, start > end") << 1 << 30 << 20 << 300 << 700 << QList{Bar(1, 300)};
        // 0x8000 is 32768 and thus greater than 32767. Compared as signed 16-bit numbers the order
        // would flip, and the bar would land on the right side.
        QTest::newRow("start 0x8000 > end 0x7FFF unsigned")
            << 1 << 0x8000 << 0x7FFF << 300 << 700 << QList{Bar(1, 300)};
        QTest::newRow("two edges") << 2 << 0 << 0 << 300 << 700 << QList{Bar(1, 300), Bar(700, 1024)};
        QTest::newRow("five edges") << 5 << 10 << 20 << 300 << 700 << QList{Bar(1, 300), Bar(700, 1024)};
        // No edge takes the same path as two or more: one bar up to Ledge and one from Redge on.
        // With both at 0 the first runs from 1 back to 0, which Bar() turns round to (0, 1)
        // because the graph stores the left end first.
        QTest::newRow("no edge") << 0 << 0 << 0 << 0 << 0 << QList{Bar(1, 0), Bar(0, 1024)};
        QTest::newRow("edges beyond the line, as they came")
            << 2 << 0 << 0 << 2000 << 3000 << QList{Bar(1, 2000), Bar(3000, 1024)};
    }
    void redBars() {
        QFETCH(int, count);
        QFETCH(int, start);
        QFETCH(int, stop);
        QFETCH(int, left);
        QFETCH(int, right);
        QFETCH(QList<QPointF>, bars);
        edcnt = quint16(count);
        mvstart = quint16(start);
        mvend = quint16(stop);
        Ledge = quint16(left);
        Redge = quint16(right);
        PlotVIDEOBarGraph();
        QCOMPARE(Bars(kRed), bars);
    }

    void greenBars_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("setpoint");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::addColumn<QList<QPointF>>("bars");
        // Outside mode 2 the window is setpoint plus and minus tolerance. Here 20 - 30 = -10 is
        // replaced by 1 and 20 + 30 = 50 stays. The next row ends exactly on 0, which is not
        // replaced.
        QTest::newRow("mode 0, low end below 0") << 0 << 20 << 30 << 2 << 300 << 700 << QList{Bar(1, 50)};
        QTest::newRow("mode 0, low end 0 stays") << 0 << 100 << 100 << 2 << 300 << 700 << QList{Bar(0, 200)};
        // 1000 + 100 = 1100 is replaced by 1024, one more than the largest value that passes
        // unchanged, the 1023 of the next row.
        QTest::newRow("mode 1, high end 1024") << 1 << 1000 << 100 << 2 << 300 << 700 << QList{Bar(900, 1024)};
        QTest::newRow("mode 1, high end 1023 stays") << 1 << 1000 << 23 << 2 << 300 << 700 << QList{Bar(977, 1023)};
        QTest::newRow("mode 1, no edge still drawn") << 1 << 512 << 100 << 0 << 0 << 0 << QList{Bar(412, 612)};
        QTest::newRow("mode 3 like 0") << 3 << 512 << 100 << 2 << 300 << 701 << QList{Bar(412, 612)};
        // Mode 2 draws a window on each side of the position p, here 500. Half the setpoint is the
        // distance and half the tolerance the half width: 500 - 100 gives 390 to 410, and 500 +
        // 100 gives 590 to 610.
        QTest::newRow("mode 2, two windows round p")
            << 2 << 200 << 20 << 2 << 300 << 701 << QList{Bar(390, 410), Bar(590, 610)};
        // 201 / 2 = 100 and 21 / 2 = 10, each cut off by itself, so the bars equal those of the
        // row above. Halving the sum 222 would give 111 and move the outer ends to 389 and 611.
        QTest::newRow("mode 2, halves truncated apart")
            << 2 << 201 << 21 << 2 << 300 << 701 << QList{Bar(390, 410), Bar(590, 610)};
        QTest::newRow("mode 2, no edge: no window") << 2 << 200 << 20 << 0 << 300 << 701 << QList<QPointF>{};
        // p is 30, so the ends are -40, 0, 60 and 100. Only the outer low end is corrected, to 1,
        // while the inner one stays 0. That makes the bar run backwards from 1 to 0.
        QTest::newRow("mode 2, a below 0") << 2 << 100 << 40 << 2 << 20 << 40 << QList{Bar(1, 0), Bar(60, 100)};
        // p is 1000 and the setpoint 0, so both windows span 950 to 1050. The first is cut at 1024
        // and the second is not, so the two bars differ although their input is the same.
        QTest::newRow("mode 2, b above 1023, c and d as they are")
            << 2 << 0 << 100 << 2 << 990 << 1010 << QList{Bar(950, 1024), Bar(950, 1050)};
    }
    void greenBars() {
        QFETCH(int, mode);
        QFETCH(int, setpoint);
        QFETCH(int, tolerance);
        QFETCH(int, count);
        QFETCH(int, left);
        QFETCH(int, right);
        QFETCH(QList<QPointF>, bars);
        eMode = quint16(mode);
        tVal = quint16(setpoint);
        tTol = quint16(tolerance);
        edcnt = quint16(count);
        Ledge = quint16(left);
        Redge = quint16(right);
        PlotVIDEOBarGraph();
        QCOMPARE(Bars(kGreen), bars);
        // Green is drawn after (over) red.
        const auto plots = GetGraphPlots(pHandle, PANEL_BARGRAPH);
        // When no green bar is drawn, as in the row without an edge, firstGreen is the end of the
        // list and the check below passes over an empty range.
        const auto firstGreen = std::find_if(plots.begin(), plots.end(), [](const PlotInfo &p) { return p.color == kGreen; });
        QVERIFY(std::none_of(firstGreen, plots.end(), [](const PlotInfo &p) { return p.color == kRed; }));
    }

    // Mode 2 centres its windows on the position after the pixel range has
    // limited it.
    void greenWindowsFollowLimitedPosition() {
        eMode = 2;
        ccdtype = 103;
        // The centre of 300 and 701 is 500, which pixE cuts to 400. Type 103 is needed, as
        // otherwise the plot would reset pixE to 1024. The windows then lie at 400 - 100 and 400 +
        // 100, each 10 wide to either side.
        pixE = 400;
        Ledge = 300;
        Redge = 701;
        edcnt = 2;
        tVal = 200;
        tTol = 20;
        PlotVIDEOBarGraph();
        QCOMPARE(Cursor(1).x(), 400.0);
        QCOMPARE(Bars(kGreen), (QList{Bar(290, 310), Bar(490, 510)}));
    }

    void redrawReplacesEverything() {
        // A foreign blue mark that the plot function knows nothing about. It has to vanish too, so
        // the redraw must clear the whole graph and not only its own bars. Drawing twice then
        // shows that bars do not pile up.
        const int graphPlot = PlotRectangle(pHandle, PANEL_BARGRAPH, 5, 0, 6, 1, 0x0000FF, 0x0000FF);
        QVERIFY(graphPlot > 0);
        edcnt = 2;
        PlotVIDEOBarGraph();
        PlotVIDEOBarGraph();
        const auto plots = GetGraphPlots(pHandle, PANEL_BARGRAPH);
        QCOMPARE(int(plots.size()), 3);  // two red, one green; the earlier marks are gone
        QVERIFY(std::none_of(plots.begin(), plots.end(), [](const PlotInfo &p) { return p.color == 0x0000FF; }));
    }

    void readouts_data() {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("shown");
        // The value 1023 is replaced by 1 in the box and in the global anaMin as well; 1022 and 0
        // pass through, so only that exact value is special.
        QTest::newRow("analog min 1023 means none: 1") << 1023 << 1;
        QTest::newRow("analog min 1022") << 1022 << 1022;
        QTest::newRow("analog min 0") << 0 << 0;
    }
    void readouts() {
        QFETCH(int, minimum);
        QFETCH(int, shown);
        Ledge = 11;
        Redge = 22;
        Mvalue = 33;
        // More than 65535, so a readout that passes through 16 bits would show 4464 instead.
        umValue = 70000;
        tVal = 44;
        tTol = 55;
        anaMax = 66;
        anaMin = quint16(minimum);
        PlotVIDEOBarGraph();
        QCOMPARE(Value<unsigned short>(pHandle, PANEL_NUMLedge), quint16(11));
        QCOMPARE(Value<unsigned short>(pHandle, PANEL_NUMRedge), quint16(22));
        QCOMPARE(Value<unsigned short>(pHandle, PANEL_NUMMvalue), quint16(33));
        QCOMPARE(Value<unsigned short>(pHandle, PANEL_NUMMvalue2), quint16(33));
        QCOMPARE(Value<unsigned int>(pHandle, PANEL_NUMumValue), 70000u);
        QCOMPARE(Value<unsigned short>(pHandle, PANEL_NUMSetpoint), quint16(44));
        QCOMPARE(Value<unsigned short>(pHandle, PANEL_NUMTolerance), quint16(55));
        QCOMPARE(Value<unsigned short>(pHandle, PANEL_NUMAnaMax), quint16(66));
        QCOMPARE(Value<int>(pHandle, PANEL_NUMAnaMin), shown);
        QCOMPARE(int(anaMin), shown);  // the variable itself, for the strip chart
        // The boxes the user edits are not readouts.
        QCOMPARE(Value<unsigned short>(pHandle, PANEL_NEDITTeach), quint16(512));
        QCOMPARE(Value<unsigned short>(pHandle, PANEL_NEDITTolerance), quint16(100));
    }

    void popupPixelReadouts_data() {
        QTest::addColumn<int>("step1");
        QTest::addColumn<int>("step2");
        QTest::newRow("neither ticked") << 0 << 0;
        QTest::newRow("step 1") << 1 << 0;
        QTest::newRow("step 2") << 0 << 1;
        QTest::newRow("both") << 1 << 1;
    }
    void popupPixelReadouts() {
        QFETCH(int, step1);
        QFETCH(int, step2);
        // Start values that no frame delivers, so an unticked step can be seen to leave its
        // readout alone.
        SetCtrlVal(pPopup, POPUP_NUMObj1Pixel, 7);
        SetCtrlVal(pPopup, POPUP_NUMObj2Pixel, 8);
        SetCtrlVal(pPopup, POPUP_CheckStep1, step1);
        SetCtrlVal(pPopup, POPUP_CheckStep2, step2);
        // Two frames in a row show that a ticked step keeps following the measured value and does
        // not just catch the first one.
        for (int value : {333, 444}) {  // frame by frame
            Mvalue = quint16(value);
            PlotVIDEOBarGraph();
            QCOMPARE(Value<int>(pPopup, POPUP_NUMObj1Pixel), step1 ? value : 7);
            QCOMPARE(Value<int>(pPopup, POPUP_NUMObj2Pixel), step2 ? value : 8);
        }
        // Cleared: the readouts keep their last value.
        SetCtrlVal(pPopup, POPUP_CheckStep1, 0);
        SetCtrlVal(pPopup, POPUP_CheckStep2, 0);
        Mvalue = 555;
        PlotVIDEOBarGraph();
        QCOMPARE(Value<int>(pPopup, POPUP_NUMObj1Pixel), step1 ? 444 : 7);
        QCOMPARE(Value<int>(pPopup, POPUP_NUMObj2Pixel), step2 ? 444 : 8);
    }

    // ---- strip chart -----------------------------------------------------

    void stripZoomRange_data() {
        QTest::addColumn<int>("setpoint");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<int>("measured");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("maxPixel");
        QTest::addColumn<QPointF>("range");
        // Below a tolerance of 10 the range is the setpoint plus and minus 40, here 460 to 540. A
        // measured value outside pushes its own side out to the value plus 20 (560 gives 580), and
        // a value below does the same downwards (430 gives 410).
        QTest::newRow("narrow, value above") << 500 << 5 << 560 << 1 << 1024 << QPointF(460, 580);
        QTest::newRow("narrow, value below") << 500 << 5 << 430 << 1 << 1024 << QPointF(410, 540);
        QTest::newRow("narrow, value inside") << 500 << 9 << 500 << 1 << 1024 << QPointF(460, 540);
        QTest::newRow("tolerance 9 widens by 20") << 500 << 9 << 600 << 1 << 1024 << QPointF(460, 620);
        // From a tolerance of 10 on the extra room beyond the value is 50, not 20. The base range
        // is four times the tolerance: 40 here, and 200 in the next row, which gives 300 to 700.
        QTest::newRow("tolerance 10 widens by 50") << 500 << 10 << 600 << 1 << 1024 << QPointF(460, 650);
        QTest::newRow("wide, value inside") << 500 << 50 << 480 << 1 << 1024 << QPointF(300, 700);
        QTest::newRow("wide, value below") << 500 << 50 << 100 << 1 << 1024 << QPointF(50, 700);
        QTest::newRow("high end 1023") << 1000 << 100 << 1000 << 1 << 1024 << QPointF(600, 1023);
        QTest::newRow("low end 1") << 20 << 30 << 20 << 1 << 1024 << QPointF(1, 140);
        // Read as unsigned, 65535 pushes the high end, which then stops at 1023. Read as -1 it
        // would pull the low end down instead.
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

    void stripTraceValues_data() {
        QTest::addColumn<int>("setpoint");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<QList<double>>("sample");  // traces 1 to 5
        // Traces 1 to 5 are setpoint plus tolerance, setpoint minus tolerance, setpoint, measured
        // value and a fifth one chosen by anaMode: the measured value for 0, the analog maximum
        // for 1 and 3, the analog minimum for 2 and 4, and 0 for the other modes tried.
        QTest::newRow("mode 0: measured value") << 500 << 50 << 0 << 300 << QList<double>{550, 450, 500, 480, 480};
        QTest::newRow("mode 1: analog max") << 500 << 50 << 1 << 300 << QList<double>{550, 450, 500, 480, 700};
        QTest::newRow("mode 3: analog max") << 500 << 50 << 3 << 300 << QList<double>{550, 450, 500, 480, 700};
        QTest::newRow("mode 2: analog min") << 500 << 50 << 2 << 300 << QList<double>{550, 450, 500, 480, 300};
        QTest::newRow("mode 4: analog min") << 500 << 50 << 4 << 300 << QList<double>{550, 450, 500, 480, 300};
        // The bar graph is not drawn in this test, so the strip chart must turn 1023 into 1 by
        // itself.
        QTest::newRow("analog min 1023 is 1") << 500 << 50 << 2 << 1023 << QList<double>{550, 450, 500, 480, 1};
        QTest::newRow("mode 5: 0") << 500 << 50 << 5 << 300 << QList<double>{550, 450, 500, 480, 0};
        QTest::newRow("mode 65535: 0") << 500 << 50 << 65535 << 300 << QList<double>{550, 450, 500, 480, 0};
        // The limit lines are kept within 1 to 1023: 1000 + 100 becomes 1023, and further down 20
        // - 30 and 30 - 30 both become 1. The subtraction must therefore not wrap round in 16
        // bits.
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
        Mvalue = 480;
        anaMax = 700;
        anaMin = quint16(minimum);
        PlotRAWGraph();
        for (int trace = 1; trace <= kStripTraces; ++trace) {
            // The history array holds one sample after another with its five traces side by side,
            // the newest sample last. With 100 samples, trace 1 of the newest one is at index 495
            // and trace 5 at 499.
            QCOMPARE(arrayNORM[kStripSamples * kStripTraces - kStripTraces + trace - 1], sample[trace - 1]);
            const std::vector<double> shown = GetStripChartTrace(pHandle, PANEL_STRIPCHART, trace);
            QVERIFY(!shown.empty());
            QCOMPARE(shown.back(), sample[trace - 1]);
        }
    }

    void stripChartSettings() {
        PlotRAWGraph();
        // In trace order: both limit lines green, the setpoint black, the measured value and the
        // analog trace red.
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
        // Not 0, because traces 4 and 5 both show the measured value in mode 0, and the check
        // below tells the new sample from the empty history by its not being 0.
        Mvalue = 1;
        PlotRAWGraph();
        for (int trace = 1; trace <= 5; ++trace) {
            const std::vector<double> shown = GetStripChartTrace(pHandle, PANEL_STRIPCHART, trace);
            QVERIFY(shown.size() >= 100);
            const std::vector<double> last(shown.end() - 100, shown.end());
            // Only the newest of the last 100 points may differ from 0 after one call; the 99
            // before it still show the empty history.
            QVERIFY(std::all_of(last.begin(), last.end() - 1, [](double v) { return v == 0.0; }));
            QVERIFY(last.back() != 0.0);
        }
        // With the call above this makes 130 samples, more than the history holds, so the 30
        // oldest must have dropped out and 31 is the first one left.
        for (int frame = 2; frame <= 130; ++frame) {
            Mvalue = quint16(frame);
            PlotRAWGraph();
        }
        // Trace 4 holds the measured values 31 to 130, in array and on
        // screen; the screen's 101st point is a gap, not a stale sample.
        const std::vector<double> shown = GetStripChartTrace(pHandle, PANEL_STRIPCHART, 4);
        QCOMPARE(int(shown.size()), 101);
        // The gap is a NaN, which is unequal even to itself, so it needs isnan and not a
        // comparison.
        QVERIFY(std::isnan(shown.front()));
        for (int i = 0; i < 100; ++i) {
            QCOMPARE(arrayNORM[5 * i + 3], double(31 + i));
            QCOMPARE(shown[shown.size() - 100 + std::size_t(i)], double(31 + i));
            QCOMPARE(arrayNORM[5 * i + 2], 500.0);
        }
    }

    // ---- video graph -----------------------------------------------------

    void videoCurvePositions_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("offset");  // of the positions drawn against
        QTest::newRow("xArray") << 0 << 0.0;
        QTest::newRow("type 103: xSArray") << 103 << 0.5;
    }
    void videoCurvePositions() {
        QFETCH(int, type);
        QFETCH(double, offset);
        ccdtype = quint16(type);
        // The two position arrays differ by 0.5 throughout, so the offset read back from the curve
        // tells which one was used. The modulo keeps the samples below 1024, inside the range of
        // the y axis.
        for (int i = 0; i < kVideoSamples; ++i) {
            xArray[i] = 4.0 * i;
            xSArray[i] = 4.0 * i + 0.5;
            adcbuf[i] = quint16(i * 4 % 1024);
        }
        // Differs from the threshold typed next, so that the last check can show that typing alone
        // does not change vThd.
        vThd = 512;
        typeThreshold(300);
        const auto plots = GetGraphPlots(pHandle, PANEL_VIDEOGRAPH);
        // Typing 300 takes three keystrokes, each of which redraws. Two plots at the end, the
        // curve first and the threshold line second, mean that each redraw removed the one before.
        QCOMPARE(int(plots.size()), 2);
        const PlotInfo &curve = plots[0], &line = plots[1];
        QCOMPARE(curve.kind, PlotInfo::XY);
        QCOMPARE(curve.color, 0xFF0000);
        QCOMPARE(line.color, 0x008000);
        QVERIFY(curve.thick && line.thick);
        QCOMPARE(int(curve.xs.size()), kVideoSamples);
        QCOMPARE(int(line.ys.size()), kVideoSamples);
        for (int i = 0; i < kVideoSamples; ++i) {
            QCOMPARE(curve.xs[std::size_t(i)], 4.0 * i + offset);
            QCOMPARE(line.xs[std::size_t(i)], 4.0 * i + offset);
            QCOMPARE(curve.ys[std::size_t(i)], double(adcbuf[i]));
            QCOMPARE(line.ys[std::size_t(i)], 300.0);
        }
        QCOMPARE(Range(PANEL_VIDEOGRAPH, VAL_LEFT_YAXIS), QPointF(0.0, 1023.0));
        QCOMPARE(vThd, quint16(512));  // taken from the box only when the panel is read
        // Leaves the samples at 0 for the tests that follow. A failed QCOMPARE returns before it
        // gets here, so the next test clears the buffer itself as well.
        std::fill(std::begin(adcbuf), std::end(adcbuf), 0);
    }

    // Before any video data the curve lies on 0; every keystroke redraws.
    void thresholdRedrawsAtOnce() {
        std::fill(std::begin(adcbuf), std::end(adcbuf), 0);
        // Empties the graph first, so the two plots found afterwards must come from the keystroke.
        DeleteGraphPlot(pHandle, PANEL_VIDEOGRAPH, VAL_ALL_PLOTS, VAL_DELAYED_DRAW);
        typeThreshold(7);
        auto plots = GetGraphPlots(pHandle, PANEL_VIDEOGRAPH);
        QCOMPARE(int(plots.size()), 2);  // the old curve is replaced, not added to
        QVERIFY(std::all_of(plots[0].ys.begin(), plots[0].ys.end(), [](double v) { return v == 0.0; }));
        QVERIFY(std::all_of(plots[1].ys.begin(), plots[1].ys.end(), [](double v) { return v == 7.0; }));
        QVERIFY(std::all_of(std::begin(thdArray), std::end(thdArray), [](unsigned short v) { return v == 7; }));
    }

    void thresholdActsOnValueChangedOnly() {
        DeleteGraphPlot(pHandle, PANEL_VIDEOGRAPH, VAL_ALL_PLOTS, VAL_DELAYED_DRAW);
        // 99 is a marker: it survives only if neither setting the control from the program nor the
        // commit event refills the threshold line.
        std::fill(std::begin(thdArray), std::end(thdArray), 99);
        SetCtrlVal(pHandle, PANEL_NUMVideoThreshold, 300);
        // Calls the callback directly with the event that a finished entry sends. The value has
        // already changed to 300 by then, yet nothing may be drawn.
        CC_NUMVideoThreshold(pHandle, PANEL_NUMVideoThreshold, EVENT_COMMIT, nullptr, 0, 0);
        QVERIFY(GetGraphPlots(pHandle, PANEL_VIDEOGRAPH).empty());
        QCOMPARE(thdArray[0], quint16(99));
    }

private:
    // Types the threshold into the real box, as a user does.
    void typeThreshold(int value) {
        // Goes through the widget and not SetCtrlVal, because the redraw hangs on the
        // value-changed event, which setting the value from the program does not raise.
        auto *box = qobject_cast<QAbstractSpinBox *>(GetCtrlWidget(pHandle, PANEL_NUMVideoThreshold));
        QVERIFY(box);
        box->setFocus();
        // Selects the old text so that the first digit replaces it; otherwise the digits would be
        // added to what is there.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::number(value));
        unsigned short now = 0;
        GetCtrlVal(pHandle, PANEL_NUMVideoThreshold, &now);
        // Confirms that the box took the whole number. A failed check in a helper returns only
        // from the helper: the test is marked as failed, but the calling slot runs on.
        QCOMPARE(int(now), value);
    }
};

// Supplies main() with the application object that the widgets need. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(LiveViewsTest)
#include "test_live_views.moc"
