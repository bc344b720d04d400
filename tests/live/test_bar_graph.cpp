// The run frame copy, and the bar graph with its readouts, checked on the
// real panels' graph state.
#include "live_views_fixture.h"

using namespace ravor;
using namespace live_views;

// Sets the program's variables by hand, calls CopyRunFrame, PlotVIDEOBarGraph or EditEdgeWindow,
// and compares the variables, cursors, axis ranges, plots and controls that result. The panels are
// opened once for the whole run; ResetLiveViews then puts the shared globals and tick boxes back
// before each data row, so a row states just what differs from start-up. The graph checks go
// through the fixture's readers, which query the bar graph on pHandle. EditEdgeWindow is tested
// apart from the panels: it takes its window as an argument and answers with a value.
class BarGraphTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(ShowProgramPanels()); }
    void init() { ResetLiveViews(); }

    // The um value is built from two 16-bit words, word 3 low and word 4 high: 1 * 65536 + 5 =
    // 65541. in0 is expected to take word 13 with the run loop's count; with the video loop's
    // count it keeps the 4242 that the test puts there first.
    void runFrameCopy_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<quint16>("word3");
        QTest::addColumn<quint16>("word4");
        QTest::addColumn<uint>("um");
        QTest::addColumn<quint16>("in0Expected");
        QTest::newRow("um 2^16 + 5") << kRunLoopWords << quint16(5) << quint16(1) << 65541u << quint16(13013);
        QTest::newRow("um high half 0") << kRunLoopWords << quint16(777) << quint16(0) << 777u << quint16(13013);
        QTest::newRow("um all bits") << kRunLoopWords << quint16(0xFFFF) << quint16(0xFFFF) << 0xFFFFFFFFu
                                     << quint16(13013);
        // 0x8000 has its sign bit set. Widened as a signed 16-bit number it would count as -32768,
        // and 0x20000 would drop to 0x18000 instead of rising to 0x28000.
        QTest::newRow("low half 0x8000 stays unsigned")
            << kRunLoopWords << quint16(0x8000) << quint16(2) << 0x28000u << quint16(13013);
        QTest::newRow("video loop leaves in0") << kVideoLoopWords << quint16(5) << quint16(1) << 65541u
                                               << quint16(4242);
    }
    void runFrameCopy() {
        QFETCH(int, count);
        QFETCH(quint16, word3);
        QFETCH(quint16, word4);
        QFETCH(uint, um);
        QFETCH(quint16, in0Expected);
        in0 = 4242;
        // Apart from the row's words 3 and 4, no two values are alike, so a word copied to the
        // wrong variable shows up in one of the comparisons.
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
        // The mode picks an edge or the centre: (300 + 701) / 2 = 500.5, cut to 500. In mode 2 a
        // missing edge (0) leads to the low limit 1 and not to half of the other edge. The result
        // is held between pixB and pixE, and also between 1 and the CCD's pixel count when pixB or
        // pixE lies outside those.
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
        QTest::newRow("mode 2: centre, truncated") << 2 << 300 << 701 << 0 << 1 << 1024 << 1024 << 500.0;
        QTest::newRow("mode 3 like 2") << 3 << 300 << 701 << 0 << 1 << 1024 << 1024 << 500.0;
        QTest::newRow("mode 65535 like 2") << 65535 << 300 << 701 << 0 << 1 << 1024 << 1024 << 500.0;
        QTest::newRow("mode 2, no left edge") << 2 << 0 << 701 << 0 << 1 << 1024 << 1024 << 1.0;
        QTest::newRow("mode 2, no right edge") << 2 << 300 << 0 << 0 << 1 << 1024 << 1024 << 1.0;
        QTest::newRow("below pixB") << 0 << 50 << 0 << 103 << 100 << 1024 << 1024 << 100.0;
        QTest::newRow("above pixE of type 103") << 1 << 0 << 900 << 103 << 1 << 800 << 1024 << 800.0;
        QTest::newRow("pixB 0, edge 0: at least 1") << 0 << 0 << 0 << 103 << 0 << 1024 << 1024 << 1.0;
        QTest::newRow("pixE beyond the CCD") << 1 << 0 << 1400 << 103 << 1 << 1500 << 1024 << 1024.0;
        // pixE 600 does not limit this row, because with type 0 plotting sets pixE to the CCD's
        // 1024. Read as a signed number, 65535 would be -1 and the cursor would land on the low
        // limit, 1.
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
        eBeg = 17;
        eEnd = 999;
        PlotVIDEOBarGraph();
        QCOMPARE(Cursor(1), QPointF(expected, 0.75));
        QCOMPARE(Cursor(2), QPointF(17, 0.75));
        QCOMPARE(Cursor(3), QPointF(999, 0.75));
    }

    // Plotting writes pixE as well as reading it: with types 0 and 5 the CCD's pixel count
    // replaces it, so 600 becomes 1024, and the x axis then runs from 1 to that new end. Code that
    // needs the earlier pixE has to read it before plotting.
    void pixelRangeAndAxis_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("maxPixel");
        QTest::addColumn<int>("endAfter");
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
        // Left and right are held to the pixel range and land one pixel inside the bound they
        // break: 1025 against pixE 1024 becomes 1023, 0 against pixB 5 becomes 6. Begin and end
        // are held to the edge window in the same way: 900 against eEnd 900 becomes 899. A pixel
        // bound that moves inside the window is kept as typed but sets edgeTakes.
        const int left = int(EdgeBox::kEdgeLeft), right = int(EdgeBox::kEdgeRight);
        const int begin = int(EdgeBox::kPixelBegin), end = int(EdgeBox::kPixelEnd);
        const QList<int> window{100, 900, 1, 1024};
        QTest::newRow("left in range") << left << 500 << window << 500 << false << false;
        QTest::newRow("left at pixE") << left << 1024 << window << 1024 << false << false;
        QTest::newRow("left beyond pixE") << left << 1025 << window << 1023 << true << true;
        // pixE - 1 with pixE 0 would be 65535 in 16 bits, so the answer stops at 0. Likewise pixB
        // + 1 with pixB 65535 would come out as 0 and stays at 65535.
        QTest::newRow("left, range 0..0: never wraps") << left << 5 << QList<int>{100, 900, 0, 0} << 0 << true << true;
        QTest::newRow("left 0, range 0..0") << left << 0 << QList<int>{100, 900, 0, 0} << 0 << false << false;
        // 5 is within pixE 6 but below pixB 10, so it counts as out of range, and the limit it
        // ends at is pixE - 1 = 5 again. limited can therefore not be replaced by comparing shown
        // with the value typed.
        QTest::newRow("left limited back to the value typed") << left << 5 << QList<int>{100, 900, 10, 6} << 5 << true
                                                              << true;
        QTest::newRow("right at pixB") << right << 1 << window << 1 << false << false;
        QTest::newRow("right below pixB") << right << 0 << QList<int>{100, 900, 5, 1024} << 6 << true << true;
        QTest::newRow("right, pixB 65535: never wraps") << right << 5 << QList<int>{100, 900, 65535, 1024} << 65535
                                                        << true << true;
        QTest::newRow("right limited back to the value typed") << right << 11 << QList<int>{100, 900, 10, 5} << 11
                                                               << true << true;
        QTest::newRow("begin inside the window pulls eBeg") << begin << 300 << window << 300 << false << true;
        QTest::newRow("begin at eEnd") << begin << 900 << window << 899 << true << true;
        QTest::newRow("begin below eBeg") << begin << 50 << window << 50 << false << false;
        // No value lies below an eEnd of 0, so the 5 is kept and not reported as limited, yet
        // edgeTakes is still set. The end box with eBeg 65535 is the mirror case.
        QTest::newRow("begin, eEnd 0: never wraps") << begin << 5 << QList<int>{0, 0, 1, 1024} << 5 << false << true;
        QTest::newRow("begin 0, window 0..0") << begin << 0 << QList<int>{0, 0, 1, 1024} << 0 << false << false;
        QTest::newRow("begin inside an inverted window: nothing changes")
            << begin << 400 << QList<int>{500, 300, 1, 1024} << 400 << false << false;
        QTest::newRow("end inside the window pulls eEnd") << end << 700 << window << 700 << false << true;
        QTest::newRow("end at eBeg") << end << 100 << window << 101 << true << true;
        QTest::newRow("end above eEnd") << end << 950 << window << 950 << false << false;
        QTest::newRow("end, eBeg 65535: never wraps") << end << 3 << QList<int>{65535, 900, 1, 1024} << 3 << false
                                                      << true;
        QTest::newRow("end inside an inverted window: nothing changes")
            << end << 400 << QList<int>{500, 300, 1, 1024} << 400 << false << false;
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
        const EdgeWindow now{quint16(window[0]), quint16(window[1]), quint16(window[2]), quint16(window[3])};
        const EdgeWindowEdit edit = EditEdgeWindow(EdgeBox(box), quint16(typed), now);
        QCOMPARE(int(edit.shown), shown);
        QCOMPARE(edit.limited, limited);
        QCOMPARE(edit.edgeTakes, edgeTakes);
    }

    // With one edge, mvstart and mvend tell which side is covered: 10 < 20 gives the bar from the
    // edge to the line's end, 300..1024, while equal or falling values give 1..300. With the
    // counts 0, 2 and 5 there are two bars, 1..Ledge and Redge..1024.
    void redBars_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("stop");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::addColumn<QList<QPointF>>("bars");
        QTest::newRow("one edge, start < end") << 1 << 10 << 20 << 300 << 700 << QList{Bar(300, 1024)};
        QTest::newRow("one edge, start = end") << 1 << 20 << 20 << 300 << 700 << QList{Bar(1, 300)};
        QTest::newRow("one edge, start > end") << 1 << 30 << 20 << 300 << 700 << QList{Bar(1, 300)};
        QTest::newRow("start 0x8000 > end 0x7FFF unsigned")
            << 1 << 0x8000 << 0x7FFF << 300 << 700 << QList{Bar(1, 300)};
        QTest::newRow("two edges") << 2 << 0 << 0 << 300 << 700 << QList{Bar(1, 300), Bar(700, 1024)};
        QTest::newRow("five edges") << 5 << 10 << 20 << 300 << 700 << QList{Bar(1, 300), Bar(700, 1024)};
        // With both edges at 0 the two bars meet there and together cover 0 to 1024. Bar orders
        // its ends, so Bar(1, 0) stands for (0, 1).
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
        // Bars checks fill and height too: a red bar with another fill colour, or not between 0.25
        // and 1.0, yields a point at -1e9 or -2e9, which no row expects, so the comparison fails
        // here.
        QCOMPARE(Bars(kRed), bars);
    }

    // Outside mode 2 there is one band, tVal - tTol to tVal + tTol. A low end below 0 becomes 1
    // (20 - 30 = -10) and a high end above 1023 becomes 1024 (1000 + 100 = 1100), while 0 and 1023
    // themselves stay as they are.
    void greenBars_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("setpoint");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::addColumn<QList<QPointF>>("bars");
        QTest::newRow("mode 0, low end below 0") << 0 << 20 << 30 << 2 << 300 << 700 << QList{Bar(1, 50)};
        QTest::newRow("mode 0, low end 0 stays") << 0 << 100 << 100 << 2 << 300 << 700 << QList{Bar(0, 200)};
        QTest::newRow("mode 1, high end 1024") << 1 << 1000 << 100 << 2 << 300 << 700 << QList{Bar(900, 1024)};
        QTest::newRow("mode 1, high end 1023 stays") << 1 << 1000 << 23 << 2 << 300 << 700 << QList{Bar(977, 1023)};
        QTest::newRow("mode 1, no edge still drawn") << 1 << 512 << 100 << 0 << 0 << 0 << QList{Bar(412, 612)};
        QTest::newRow("mode 3 like 0") << 3 << 512 << 100 << 2 << 300 << 701 << QList{Bar(412, 612)};
        // p is the centre 500, and setpoint and tolerance count by half: 500 - 100 -/+ 10 gives
        // 390..410, and 500 + 100 -/+ 10 gives 590..610. With 201 and 21 each half is cut before
        // adding; halving the sum 222 would give 111 and an outer end at 611.
        QTest::newRow("mode 2, two windows round p")
            << 2 << 200 << 20 << 2 << 300 << 701 << QList{Bar(390, 410), Bar(590, 610)};
        QTest::newRow("mode 2, halves truncated apart")
            << 2 << 201 << 21 << 2 << 300 << 701 << QList{Bar(390, 410), Bar(590, 610)};
        QTest::newRow("mode 2, no edge: no window") << 2 << 200 << 20 << 0 << 300 << 701 << QList<QPointF>{};
        // Here p = 30 and the halves are 50 and 20, so the ends are a = -40, b = 0, c = 60 and d =
        // 100. Of these a alone is moved, to 1, which leaves the first window as 0..1 once its
        // ends are ordered.
        QTest::newRow("mode 2, a below 0") << 2 << 100 << 40 << 2 << 20 << 40 << QList{Bar(1, 0), Bar(60, 100)};
        // p = 1000 with halves 0 and 50 puts both windows at 950..1050. The first one's high end
        // is cut to 1024; the second keeps 1050.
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
        // When a row draws no green, firstGreen is the end of the list and the check below passes
        // on an empty range.
        const auto firstGreen = std::find_if(plots.begin(), plots.end(), [](const PlotInfo &p) { return p.color == kGreen; });
        QVERIFY(std::none_of(firstGreen, plots.end(), [](const PlotInfo &p) { return p.color == kRed; }));
    }

    // Mode 2 centres its windows on the position after the pixel range has
    // limited it.
    void greenWindowsFollowLimitedPosition() {
        eMode = 2;
        // The centre of 300 and 701 is 500, which pixE 400 cuts to 400; type 103 is needed so that
        // plotting leaves pixE alone. The windows then lie round 400 - 100 and 400 + 100, reaching
        // 10 to each side.
        ccdtype = 103;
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
        // The 1 is also written back to the global, so after plotting the 1023 is gone for
        // whatever reads anaMin next.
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
        // 7 and 8 are marks: a readout whose step is not ticked must still show its mark after
        // both frames. A ticked one follows Mvalue, 333 and then 444, which shows that it is
        // refreshed at each plot and not just once.
        SetCtrlVal(pPopup, POPUP_NUMObj1Pixel, 7);
        SetCtrlVal(pPopup, POPUP_NUMObj2Pixel, 8);
        SetCtrlVal(pPopup, POPUP_CheckStep1, step1);
        SetCtrlVal(pPopup, POPUP_CheckStep2, step2);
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
        // 555 must reach neither readout: a step that was ticked stops at 444, the last value
        // plotted before its tick was taken away.
        QCOMPARE(Value<int>(pPopup, POPUP_NUMObj1Pixel), step1 ? 444 : 7);
        QCOMPARE(Value<int>(pPopup, POPUP_NUMObj2Pixel), step2 ? 444 : 8);
    }

};

QTEST_MAIN(BarGraphTest)
#include "test_bar_graph.moc"
