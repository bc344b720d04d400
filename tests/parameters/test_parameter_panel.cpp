// The parameter set on the real panels: range checks before a set is shown,
// the calibration words typed into their boxes, the decorations drawn with a
// set, the round trip controls <-> variables, the target radio buttons and
// the setpoint and tolerance boxes with their readouts.
#include "link/com232.h"
#include "live/gui.h"
#include "parameters/parameters.h"
#include "platform/observe.h"
#include "platform/userint.h"
#include "support/panel_fixture.h"

#include <QAbstractSpinBox>
#include <QLocale>
#include <QPointF>
#include <QtTest>

#include <algorithm>
#include <vector>

using namespace ravor;

namespace {
// Colours written as 0xRRGGBB. Grey and green are the ones looked for in what the program draws;
// blue marks a rectangle that the decorations test puts into the graph itself.
constexpr int kGrey = 0xA0A0A0;
constexpr int kGreen = 0x00FF00;
constexpr int kBlue = 0x0000FF;

// Each parameter variable and the box the user edits it in, in the order
// of the parameter block (indexed by protocol::ParameterWord).
struct Field {
    // The name is also the failure message in roundTrip, where a loop over the whole table would
    // otherwise not say which field went wrong.
    const char *name;
    bool popup;
    int control;
    unsigned short *variable;
};
// rangeChecks picks a row by its ParameterWord number, and the value arrays in roundTrip run in
// the same order, so a row moved here breaks both. The pointers lead to the program's own
// variables: writing through them changes the set in use.
const Field kFields[] = {
    {"power", false, PANEL_NUMPower, &power},
    {"rs232Mode", false, PANEL_NUMRs232Mode, &rs232Mode},
    {"vThd", false, PANEL_NUMVideoThreshold, &vThd},
    {"anaMode", false, PANEL_NUMAnaMode, &anaMode},
    {"polarity", false, PANEL_NUMPolarity, &polarity},
    {"eMode", false, PANEL_NUMEvalMode, &eMode},
    {"eBeg", false, PANEL_NEDITEdgeLeft, &eBeg},
    {"eEnd", false, PANEL_NEDITEdgeRight, &eEnd},
    {"tVal", false, PANEL_NEDITTeach, &tVal},
    {"tTol", false, PANEL_NEDITTolerance, &tTol},
    {"iGain", true, POPUP_NUMGain, &iGain},
    {"eHardware", false, PANEL_NUMEvalHardware, &eHardware},
    {"slope", true, POPUP_NUMSlope, &slope},
    {"intersect", true, POPUP_NUMIntersect, &intersect},
    {"pixB", true, POPUP_NEDITPixBeg, &pixB},
    {"pixE", true, POPUP_NEDITPixEnd, &pixE},
};
constexpr int kFieldCount = int(std::size(kFields));

// Handles are looked up at the time of the call, because the table is built before initTestCase
// shows the panels.
int PanelOf(const Field &f) { return f.popup ? pPopup : pHandle; }

double Shown(int panel, int control) {
    // No test expects -12345, so a read that leaves v untouched fails the comparison.
    double v = -12345;
    GetCtrlVal(panel, control, &v);
    return v;
}

QPointF Cursor(int n) {
    // Starts at a point no row expects, so cursor values that were never filled in are noticed.
    double x = -1, y = -1;
    GetGraphCursor(pHandle, PANEL_BARGRAPH, n, &x, &y);
    return QPointF(x, y);
}

QPointF XRange() {
    int mode = -1;
    double lo = -1, hi = -1;
    GetAxisScalingMode(pHandle, PANEL_BARGRAPH, VAL_XAXIS, &mode, &lo, &hi);
    return QPointF(lo, hi);
}

// Sorts by frame colour only; the fill colour is left for the caller to check.
std::vector<PlotInfo> RectanglesOf(int color) {
    std::vector<PlotInfo> out;
    for (const PlotInfo &p : GetGraphPlots(pHandle, PANEL_BARGRAPH))
        if (p.kind == PlotInfo::Rectangle && p.color == color) out.push_back(p);
    return out;
}

// Positions no step of the program produces, so that a copy, a shift and
// the zeros shifted in can all be told apart.
void FillPositions() {
    // xArray becomes 1, 5, 9 and so on, never 0, and xSArray is -7 throughout. A 0 found later was
    // therefore shifted in, and a -7 means that nobody wrote to that place.
    for (int i = 0; i < kVideoSamples; ++i) {
        xArray[i] = 4.0 * i + 1.0;
        xSArray[i] = -7.0;
    }
}

// xArray moved right by `shift` places with 0.0 in front; 0 is a plain copy.
double ShiftedPosition(int i, int shift) { return i < shift ? 0.0 : xArray[i - shift]; }

// Keys go where a user's would: the focused control of the active window.
bool Focus(QWidget *w) {
    // Activation and focus may need some turns of the event loop, so the request is repeated until
    // the widget has the focus. If the wait runs out the result is false, and callers check it
    // with QVERIFY, since keys sent without focus prove nothing.
    return QTest::qWaitFor([w] {
        w->window()->activateWindow();
        w->setFocus(Qt::OtherFocusReason);
        return w->hasFocus();
    });
}

// The three target radio buttons, in the order RAM, EEPROM, file.
const int kRadios[] = {PANEL_RBTRam, PANEL_RBTEeprom, PANEL_RBTFile};

// One digit per button in the order of kRadios: "100" is RAM, "010" EEPROM, "001" file.
QString RadioStates() {
    QString s;
    for (int radio : kRadios) {
        int on = -1;
        GetCtrlVal(pHandle, radio, &on);
        s += QString::number(on);
    }
    return s;
}
}  // namespace

// Moves parameter values between the program's variables and the controls through SetPanelValues,
// which corrects and shows a set, and GetPanelValues, which reads the boxes back unchecked. Tests
// write one side, call one of the two and compare the other side, or send real keys and clicks to
// the widgets. Variables, controls and graphs are shared by the whole program, so init puts the
// boxes back and runs InitVars before each row. Expected values assume a certain ccdtype and
// ccdmaxpixel, so tests that depend on others set these before the call.
class ParameterPanelTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(ShowProgramPanels());
        DisplayPanel(pPopup);  // stays up: a window shown again may not take focus offscreen
        QVERIFY(QTest::qWaitForWindowExposed(GetPanelWidget(pPopup)));
        // Taken before a test has touched a box; init writes these values back in the same order.
        for (const Field &f : kFields) startValues_.push_back(Shown(PanelOf(f), f.control));
    }

    // InitVars reads the boxes, so they go back to their start values first.
    void init() {
        for (int i = 0; i < kFieldCount; ++i) SetCtrlVal(PanelOf(kFields[i]), kFields[i].control, startValues_[i]);
        ccdtype = 0;
        InitVars();
    }

    // Runs after a failed row as well, so type 103 with its shifted positions does not outlast the
    // row that chose it.
    void cleanup() { ccdtype = 0; }
    void cleanupTestCase() { HidePanel(pPopup); }

    // ---- range checks ------------------------------------------------------

    void rangeChecks_data() {
        using namespace protocol;
        QTest::addColumn<int>("field");   // protocol::ParameterWord
        QTest::addColumn<int>("pixels");  // ccdmaxpixel
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        QTest::addColumn<double>("shown");  // what the box shows then
        // The last value is separate because the slope and intersect boxes do not show the word
        // itself: slope shows word / 128, intersect shows word - 10000.
        const auto row = [](const char *name, int field, int pixels, int value, int expected, double shown) {
            QTest::newRow(name) << field << pixels << value << expected << shown;
        };
        // For boxes that show the word as it is, so the expected word serves as the shown value
        // too.
        const auto plain = [&row](const char *name, int field, int pixels, int value, int expected) {
            row(name, field, pixels, value, expected, expected);
        };
        plain("power 1000 stays", kPower, 1024, 1000, 1000);
        // A power above 1000 is not cut to the limit but replaced by 500.
        plain("power 1001", kPower, 1024, 1001, 500);
        plain("power 65535", kPower, 1024, 65535, 500);
        plain("rs232Mode 1 stays", kRs232Mode, 1024, 1, 1);
        plain("rs232Mode 2", kRs232Mode, 1024, 2, 0);
        plain("vThd 950 stays", kVideoThreshold, 1024, 950, 950);
        // The threshold goes to the nearer end of 50 to 950, unlike power: 951 gives 950, 49 gives
        // 50.
        plain("vThd 951", kVideoThreshold, 1024, 951, 950);
        plain("vThd 2000", kVideoThreshold, 1024, 2000, 950);
        plain("vThd 50 stays", kVideoThreshold, 1024, 50, 50);
        plain("vThd 49", kVideoThreshold, 1024, 49, 50);
        plain("vThd 20", kVideoThreshold, 1024, 20, 50);
        plain("vThd 0", kVideoThreshold, 1024, 0, 50);
        plain("anaMode 5 stays", kAnalogMode, 1024, 5, 5);
        plain("anaMode 6", kAnalogMode, 1024, 6, 0);
        plain("polarity 0 stays", kPolarity, 1024, 0, 0);
        plain("polarity 2", kPolarity, 1024, 2, 1);
        plain("eMode 3 stays", kEvalMode, 1024, 3, 3);
        plain("eMode 4 stays 4", kEvalMode, 1024, 4, 4);
        // 4 is itself a permitted mode, and anything above falls back to it.
        plain("eMode 7 becomes 4, not 3", kEvalMode, 1024, 7, 4);
        plain("eBeg 1024 of 1024 stays", kEdgeBegin, 1024, 1024, 1024);
        // The upper limit is the CCD's pixel count, so 1025 is refused at 1024 pixels, and 1280
        // passes at 1280. A begin that is too large returns to 1, not to the last pixel, while 0
        // is let through.
        plain("eBeg 1025 of 1024", kEdgeBegin, 1024, 1025, 1);
        plain("eBeg 1280 of 1280 stays", kEdgeBegin, 1280, 1280, 1280);
        plain("eBeg 1281 of 1280", kEdgeBegin, 1280, 1281, 1);
        plain("eBeg 2048 of 2048 stays", kEdgeBegin, 2048, 2048, 2048);
        plain("eBeg 2049 of 2048", kEdgeBegin, 2048, 2049, 1);
        plain("eBeg 0 stays", kEdgeBegin, 1024, 0, 0);
        plain("eEnd 1024 of 1024 stays", kEdgeEnd, 1024, 1024, 1024);
        // The end is cut to the last pixel, where the begin returned to 1.
        plain("eEnd 1025 of 1024", kEdgeEnd, 1024, 1025, 1024);
        plain("eEnd 1300 of 1280", kEdgeEnd, 1280, 1300, 1280);
        plain("eEnd 2048 of 2048 stays", kEdgeEnd, 2048, 2048, 2048);
        plain("eEnd 65535 of 2048", kEdgeEnd, 2048, 65535, 2048);
        // Here 0 is corrected to 1, though eBeg and pixE keep a 0.
        plain("eEnd 0", kEdgeEnd, 1024, 0, 1);
        plain("tVal 1024 stays", kSetpoint, 1024, 1024, 1024);
        // Setpoint and tolerance fall back to fixed values, 512 and 128, when they pass 1024 and
        // 512.
        plain("tVal 1025", kSetpoint, 1024, 1025, 512);
        plain("tTol 512 stays", kTolerance, 1024, 512, 512);
        plain("tTol 513", kTolerance, 1024, 513, 128);
        plain("iGain 1 stays", kGain, 1024, 1, 1);
        plain("iGain 2", kGain, 1024, 2, 0);
        plain("eHardware 3 stays", kEvalHardware, 1024, 3, 3);
        plain("eHardware 4", kEvalHardware, 1024, 4, 3);
        row("slope 256 shows 2.0", kSlope, 1024, 256, 256, 2.0);
        // 4200 / 128 = 32.8125. The largest word allowed, 64000, is 500.0 in the box.
        row("slope 4200 shows 32.8125", kSlope, 1024, 4200, 4200, 32.8125);
        row("slope 64000 stays", kSlope, 1024, 64000, 64000, 500.0);
        row("slope 64001", kSlope, 1024, 64001, 64000, 500.0);
        // Typing -1 gives -128, whose low 16 bits are 65536 - 128 = 65408. The check sees only a
        // large word and cuts it to 64000.
        row("slope 65408 (from -1)", kSlope, 1024, 65408, 64000, 500.0);
        // 9950 - 10000 = -50. The permitted words 0 to 20000 thus cover -10000 to 10000.
        row("intersect 9950 shows -50", kIntersect, 1024, 9950, 9950, -50.0);
        row("intersect 0 shows -10000", kIntersect, 1024, 0, 0, -10000.0);
        row("intersect 20000 stays", kIntersect, 1024, 20000, 20000, 10000.0);
        row("intersect 20001", kIntersect, 1024, 20001, 20000, 10000.0);
        plain("pixB 1024 of 1024 stays", kPixelBegin, 1024, 1024, 1024);
        plain("pixB 1025 of 1024", kPixelBegin, 1024, 1025, 1);
        plain("pixB 1281 of 1280", kPixelBegin, 1280, 1281, 1);
        plain("pixB 2049 of 2048", kPixelBegin, 2048, 2049, 1);
        plain("pixE 1024 of 1024 stays", kPixelEnd, 1024, 1024, 1024);
        plain("pixE 1025 of 1024", kPixelEnd, 1024, 1025, 1024);
        plain("pixE 1500 of 1280", kPixelEnd, 1280, 1500, 1280);
        // For type 103 a 0 here is replaced later, when the axis is drawn; the range check itself
        // leaves it.
        plain("pixE 0 stays", kPixelEnd, 1024, 0, 0);
    }
    void rangeChecks() {
        QFETCH(int, field);
        QFETCH(int, pixels);
        QFETCH(int, value);
        QFETCH(int, expected);
        QFETCH(double, shown);
        const Field &f = kFields[field];
        // Has to be set before SetPanelValues, which takes the limits of the four pixel words from
        // it.
        ccdmaxpixel = quint16(pixels);
        *f.variable = quint16(value);
        SetPanelValues();
        QCOMPARE(int(*f.variable), expected);  // the variable keeps the replacement
        QCOMPARE(Shown(PanelOf(f), f.control), shown);
    }

    // ---- calibration boxes -------------------------------------------------

    void typedCalibration_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("word");        // after GetPanelValues
        QTest::addColumn<int>("wordShown");   // after the next SetPanelValues
        QTest::addColumn<double>("shown");
        // 2.99 * 128 = 382.72, cut to 382 and not rounded to 383; the box then shows 382 / 128 =
        // 2.984375.
        QTest::newRow("slope 2.99 truncated") << int(POPUP_NUMSlope) << "2.99" << 382 << 382 << 382 / 128.0;
        QTest::newRow("slope 2.5") << int(POPUP_NUMSlope) << "2.5" << 320 << 320 << 2.5;
        // Reading stores 65408 unchecked; only the next SetPanelValues brings it down to 64000.
        QTest::newRow("slope -1: low word of -128") << int(POPUP_NUMSlope) << "-1" << 65408 << 64000 << 500.0;
        QTest::newRow("slope 0") << int(POPUP_NUMSlope) << "0" << 0 << 0 << 0.0;
        // 0.75 + 10000 = 10000.75 is cut to 10000, so the fraction is gone when the box is filled
        // again.
        QTest::newRow("intercept 0.75 truncated") << int(POPUP_NUMIntersect) << "0.75" << 10000 << 10000 << 0.0;
        QTest::newRow("intercept -50") << int(POPUP_NUMIntersect) << "-50" << 9950 << 9950 << -50.0;
        QTest::newRow("intercept -10000") << int(POPUP_NUMIntersect) << "-10000" << 0 << 0 << -10000.0;
        // 55535 + 10000 = 65535 just fits into the word; showing it then cuts it to 20000, which
        // is 10000.0 in the box.
        QTest::newRow("intercept 55535: word 65535")
            << int(POPUP_NUMIntersect) << "55535" << 65535 << 20000 << 10000.0;
    }
    void typedCalibration() {
        QFETCH(int, control);
        QFETCH(QString, typed);
        QFETCH(int, word);
        QFETCH(int, wordShown);
        QFETCH(double, shown);
        // A reference to the program's variable, so that the comparisons below see what reading
        // and showing store in it.
        unsigned short &variable = control == POPUP_NUMSlope ? slope : intersect;
        auto *box = qobject_cast<QAbstractSpinBox *>(GetCtrlWidget(pPopup, control));
        QVERIFY(box);
        QVERIFY(Focus(box));
        // Selects the old entry, so that the keys that follow replace it.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        // The box accepts the decimal sign of its own locale, which may be a comma.
        QTest::keyClicks(box, typed.replace('.', box->locale().decimalPoint()));
        // No Enter was sent: reading the panel has to pick up an entry that is still being typed.
        GetPanelValues();
        QCOMPARE(int(variable), word);
        SetPanelValues();
        QCOMPARE(int(variable), wordShown);
        QCOMPARE(Shown(pPopup, control), shown);
    }

    // The slope box shows every word exactly (steps of 1/128), so that what
    // a user copies from it and types back is the same word.
    void slopeShownExactlyTypesBackToTheSameWord() {
        auto *box = qobject_cast<QAbstractSpinBox *>(GetCtrlWidget(pPopup, POPUP_NUMSlope));
        QVERIFY(box);
        // These need seven decimals: 4201 / 128 = 32.8203125, 1 / 128 = 0.0078125 and 63999 / 128
        // = 499.9921875. A box that rounded them could give a neighbouring word when its text is
        // typed back.
        for (unsigned short word : {4201, 1, 63999}) {
            slope = word;
            SetPanelValues();
            const QString text = box->text();
            QVERIFY(Focus(box));
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, text);
            // Cleared so that the word compared below can only come from the typed text.
            slope = 0;
            GetPanelValues();
            QCOMPARE(int(slope), int(word));
        }
    }

    // ---- decorations -------------------------------------------------------

    void decorations_data() {
        QTest::addColumn<int>("type");       // ccdtype
        QTest::addColumn<int>("pixels");     // ccdmaxpixel
        QTest::addColumn<int>("setpoint");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<int>("edgeBegin");
        QTest::addColumn<int>("edgeEnd");
        QTest::addColumn<int>("pixelEnd");
        QTest::addColumn<QPointF>("band");       // its x range
        QTest::addColumn<QPointF>("cursors");    // x of cursors 2 and 3
        QTest::addColumn<double>("axisEnd");
        QTest::addColumn<int>("pixelEndAfter");
        // The band runs from setpoint - tolerance to setpoint + tolerance: 100 - 150 = -50 and 100
        // + 150 = 250. It is not cut off at 0.
        QTest::newRow("band from -50") << 0 << 1024 << 100 << 150 << 17 << 999 << 1024 << QPointF(-50, 250)
                                       << QPointF(17, 999) << 1024.0 << 1024;
        QTest::newRow("2048 pixels") << 0 << 2048 << 512 << 100 << 1500 << 2000 << 2048 << QPointF(412, 612)
                                     << QPointF(1500, 2000) << 2048.0 << 2048;
        // Drawing uses the corrected values: setpoint 2000 becomes 512 and tolerance 600 becomes
        // 128, so the band is 384 to 640. Edge 5000 and edge 0 both become 1, which puts the two
        // cursors on the same place.
        QTest::newRow("checked values drawn") << 0 << 1024 << 2000 << 600 << 5000 << 0 << 1024
                                              << QPointF(384, 640) << QPointF(1, 1) << 1024.0 << 1024;
        QTest::newRow("other type, pixE 0 stays") << 0 << 1024 << 512 << 100 << 1 << 1024 << 0
                                                  << QPointF(412, 612) << QPointF(1, 1024) << 1024.0 << 0;
        // Only for type 103 does pixE set the end of the axis; the rows of type 0 end at the pixel
        // count.
        QTest::newRow("type 103: axis to pixE") << 103 << 1024 << 512 << 100 << 1 << 1024 << 600
                                                << QPointF(412, 612) << QPointF(1, 1024) << 600.0 << 600;
        // An axis to 0 is avoided by putting 1024 into pixE as well, so the variable changes along
        // with the drawing.
        QTest::newRow("type 103, pixE 0: axis to 1024") << 103 << 1024 << 512 << 100 << 1 << 1024 << 0
                                                        << QPointF(412, 612) << QPointF(1, 1024) << 1024.0 << 1024;
        QTest::newRow("type 103, 2048 pixels, pixE 0: still 1024")
            << 103 << 2048 << 512 << 100 << 1 << 1024 << 0 << QPointF(412, 612) << QPointF(1, 1024) << 1024.0
            << 1024;
    }
    void decorations() {
        QFETCH(int, type);
        QFETCH(int, pixels);
        QFETCH(int, setpoint);
        QFETCH(int, tolerance);
        QFETCH(int, edgeBegin);
        QFETCH(int, edgeEnd);
        QFETCH(int, pixelEnd);
        QFETCH(QPointF, band);
        QFETCH(QPointF, cursors);
        QFETCH(double, axisEnd);
        QFETCH(int, pixelEndAfter);
        ccdtype = quint16(type);
        // Set before the call, because both the corrections and the grey rectangle's width depend
        // on it.
        ccdmaxpixel = quint16(pixels);
        tVal = quint16(setpoint);
        tTol = quint16(tolerance);
        eBeg = quint16(edgeBegin);
        eEnd = quint16(edgeEnd);
        pixB = 12;  // shifts type 103's positions by 2
        pixE = quint16(pixelEnd);
        vThd = 20;  // checked to 50 before the threshold line takes it
        FillPositions();
        // 7 is neither the 20 set above nor the 50 expected, so entries that were not refilled
        // stand out.
        std::fill(std::begin(thdArray), std::end(thdArray), 7);
        // Gives neighbouring samples different values, so a curve drawn from a wrong index is
        // noticed. From i = 334 on the cast would wrap, -2 becoming 65534, and the values would
        // still differ.
        for (int i = 0; i < kVideoSamples; ++i) adcbuf[i] = quint16(1000 - 3 * i);
        // Rectangles of earlier rows would upset the counts below. The blue one is drawn after
        // this clearing and stands for what a graph already holds; SetPanelValues must leave it
        // there.
        DeleteGraphPlot(pHandle, PANEL_BARGRAPH, VAL_ALL_PLOTS, VAL_IMMEDIATE_DRAW);
        QVERIFY(PlotRectangle(pHandle, PANEL_BARGRAPH, 5, 0, 6, 1, kBlue, kBlue) > 0);

        SetPanelValues();

        QVERIFY(std::all_of(std::begin(thdArray), std::end(thdArray), [](unsigned short t) { return t == 50; }));
        const auto video = GetGraphPlots(pHandle, PANEL_VIDEOGRAPH);
        QCOMPARE(int(video.size()), 2);
        QCOMPARE(int(video[0].xs.size()), kVideoSamples);
        QCOMPARE(int(video[1].ys.size()), kVideoSamples);
        // 12 / 5 is 2 in whole numbers, and the shift applies to type 103 alone.
        const int shift = type == 103 ? 2 : 0;
        for (int i = 0; i < kVideoSamples; ++i) {
            // The first plot is the video curve with its positions, the second the threshold line,
            // so their order in the list matters.
            QCOMPARE(video[0].xs[std::size_t(i)], ShiftedPosition(i, shift));
            QCOMPARE(video[0].ys[std::size_t(i)], double(adcbuf[i]));
            QCOMPARE(video[1].ys[std::size_t(i)], 50.0);
        }

        QCOMPARE(XRange(), QPointF(1.0, axisEnd));
        // In the type 103 rows with pixE 0 the variable now holds 1024 while the box, compared
        // next, still shows 0.
        QCOMPARE(int(pixE), pixelEndAfter);
        QCOMPARE(Shown(pPopup, POPUP_NEDITPixEnd), double(pixelEnd));  // filled before any fallback
        QCOMPARE(Cursor(2), QPointF(cursors.x(), 0.75));
        QCOMPARE(Cursor(3), QPointF(cursors.y(), 0.75));

        // Added to what the graph held.
        QCOMPARE(int(GetGraphPlots(pHandle, PANEL_BARGRAPH).size()), 3);
        // With three plots in total, one of each colour leaves no room for a rectangle drawn
        // twice.
        QCOMPARE(int(RectanglesOf(kBlue).size()), 1);
        // The grey background spans the CCD, 0 to the pixel count, at full height 1; the green
        // band below reaches only 0.25.
        const auto grey = RectanglesOf(kGrey);
        QCOMPARE(int(grey.size()), 1);
        QCOMPARE(grey[0].fillColor, kGrey);
        QCOMPARE(QRectF(QPointF(grey[0].x1, grey[0].y1), QPointF(grey[0].x2, grey[0].y2)),
                 QRectF(QPointF(0, 0), QPointF(pixels, 1)));
        const auto green = RectanglesOf(kGreen);
        QCOMPARE(int(green.size()), 1);
        QCOMPARE(green[0].fillColor, kGreen);
        QCOMPARE(QRectF(QPointF(green[0].x1, green[0].y1), QPointF(green[0].x2, green[0].y2)),
                 QRectF(QPointF(band.x(), 0), QPointF(band.y(), 0.25)));

        // Compared with the variables and not with the row's input, since 2000 and 600 have become
        // 512 and 128 by now.
        QCOMPARE(Shown(pHandle, PANEL_NUMSetpoint), double(tVal));
        QCOMPARE(Shown(pHandle, PANEL_NUMTolerance), double(tTol));
    }

    // Type 103's curve is drawn against xArray moved by pixB / 5 samples;
    // a move of 0 or of 256 and more is a plain copy. Showing and reading
    // the panel both refresh it.
    void shiftedPositions_data() {
        QTest::addColumn<bool>("reading");  // GetPanelValues, else SetPanelValues
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("pixelBegin");
        QTest::addColumn<int>("shift");
        // Whole-number division decides: 4 / 5 = 0 and 1280 / 5 = 256 both give a copy, 1279 / 5 =
        // 255 is the largest real shift. The pixel counts are chosen so that pixB passes its range
        // check; 1279 at 1024 pixels would be replaced by 1 and test a shift of 0.
        const struct { const char *name; int pixels, begin, shift; } rows[] = {
            {"pixB 12: by 2", 1024, 12, 2},
            {"pixB 5: by 1", 1024, 5, 1},
            {"pixB 4: copy", 1024, 4, 0},
            {"pixB 1279: by 255", 1280, 1279, 255},
            {"pixB 1280: copy", 1280, 1280, 0},
            {"pixB 2047: copy", 2048, 2047, 0},
        };
        // Each case runs twice, because showing and reading reach the shift by different ways.
        for (const auto &r : rows) {
            QTest::addRow("showing, %s", r.name) << false << r.pixels << r.begin << r.shift;
            QTest::addRow("reading, %s", r.name) << true << r.pixels << r.begin << r.shift;
        }
    }
    void shiftedPositions() {
        QFETCH(bool, reading);
        QFETCH(int, pixels);
        QFETCH(int, pixelBegin);
        QFETCH(int, shift);
        ccdtype = 103;
        ccdmaxpixel = quint16(pixels);
        FillPositions();
        if (reading) {
            // When reading, pixB comes from the box; setting the variable would be pointless, as
            // GetPanelValues overwrites it.
            SetCtrlVal(pPopup, POPUP_NEDITPixBeg, pixelBegin);
            GetPanelValues();
        } else {
            pixB = quint16(pixelBegin);
            SetPanelValues();
        }
        // Confirms that the begin under test was the one used and was not replaced by the range
        // check.
        QCOMPARE(int(pixB), pixelBegin);
        for (int i = 0; i < kVideoSamples; ++i) QCOMPARE(xSArray[i], ShiftedPosition(i, shift));
    }

    void readingLeavesOtherTypesPositionsAlone() {
        ccdtype = 0;
        FillPositions();
        SetCtrlVal(pPopup, POPUP_NEDITPixBeg, 12);
        GetPanelValues();
        // -7 is what FillPositions left there, so finding it throughout shows that reading did not
        // write to xSArray for type 0.
        QVERIFY(std::all_of(std::begin(xSArray), std::end(xSArray), [](double x) { return x == -7.0; }));
    }

    // ---- round trip --------------------------------------------------------

    void roundTrip() {
        // Box values, their words, and a second set of words to show back.
        const double boxes[kFieldCount] = {777, 1, 333, 4, 0, 3, 17, 999, 444, 55, 0, 2, 3.5, 123, 1500, 1000};
        // Equal to the box values but for two: slope 3.5 * 128 = 448 and intersect 123 + 10000 =
        // 10123.
        const int words[kFieldCount] = {777, 1, 333, 4, 0, 3, 17, 999, 444, 55, 0, 2, 448, 10123, 1500, 1000};
        // These words are within their ranges, so showing must leave them alone, and each differs
        // from the one read before, so a box that was not refilled is found out.
        const int next[kFieldCount] = {123, 0, 901, 2, 1, 2, 40, 1000, 700, 66, 1, 3, 1000, 9000, 30, 900};
        // Again only slope and intersect differ from the words: 1000 / 128 = 7.8125 and 9000 -
        // 10000 = -1000.
        const double nextShown[kFieldCount] = {123, 0, 901, 2, 1, 2, 40, 1000, 700, 66, 1, 3, 7.8125, -1000, 30, 900};

        for (int i = 0; i < kFieldCount; ++i) {
            // The control must accept the value, shown by a result of 0. The variable then gets
            // 0xBEEF, which is none of the expected words, so one that is not read is noticed.
            QCOMPARE(SetCtrlVal(PanelOf(kFields[i]), kFields[i].control, boxes[i]), 0);
            *kFields[i].variable = 0xBEEF;
        }
        GetPanelValues();  // pixB 1500 lies beyond the CCD: reading checks nothing
        for (int i = 0; i < kFieldCount; ++i) QVERIFY2(int(*kFields[i].variable) == words[i], kFields[i].name);

        for (int i = 0; i < kFieldCount; ++i) *kFields[i].variable = quint16(next[i]);
        SetPanelValues();
        for (int i = 0; i < kFieldCount; ++i) {
            QVERIFY2(int(*kFields[i].variable) == next[i], kFields[i].name);
            QVERIFY2(Shown(PanelOf(kFields[i]), kFields[i].control) == nextShown[i], kFields[i].name);
        }
    }

    void gainShownAfterARead_data() {
        QTest::addColumn<int>("gain");
        QTest::newRow("0") << 0;
        QTest::newRow("1") << 1;
    }
    void gainShownAfterARead() {
        QFETCH(int, gain);
        // The box starts at the opposite value, so the comparison fails if the gain is not shown.
        SetCtrlVal(pPopup, POPUP_NUMGain, 1 - gain);
        iGain = quint16(gain);
        PushGET(DATFILE);  // a file already read: the set is only shown
        QCOMPARE(Shown(pPopup, POPUP_NUMGain), double(gain));
    }

    // ---- target radio buttons ----------------------------------------------

    // R, E and F stand for a click on RAM, EEPROM and file.
    void radioButtons_data() {
        QTest::addColumn<bool>("keyboard");
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<int>("target");
        // A click on the button that is already on switches it off and falls back to RAM: "EE" and
        // "FF" end at RAM, while "RR" stays there. In "EEF" the second E returns to RAM and F then
        // selects the file.
        const struct { const char *clicks; int target; } rows[] = {
            {"E", EEPROM}, {"F", DATFILE}, {"R", RAM},  {"RR", RAM},  {"EE", RAM},   {"FF", RAM},
            {"EF", DATFILE}, {"FE", EEPROM}, {"ER", RAM}, {"FR", RAM}, {"EEF", DATFILE}, {"FFE", EEPROM},
            {"EFR", RAM},  {"FEE", RAM},
        };
        for (const auto &r : rows) {
            QTest::addRow("mouse %s", r.clicks) << false << QString(r.clicks) << r.target;
            QTest::addRow("space %s", r.clicks) << true << QString(r.clicks) << r.target;
        }
    }
    void radioButtons() {
        QFETCH(bool, keyboard);
        QFETCH(QString, clicks);
        QFETCH(int, target);
        // The buttons and the variable must agree at the start, as later clicks build on both.
        for (int radio : kRadios) SetCtrlVal(pHandle, radio, radio == PANEL_RBTRam ? 1 : 0);
        // Written with its namespace because the row's expected value, also called target, hides
        // the program's variable here.
        ravor::target = RAM;
        for (QChar c : clicks) {
            // The position in "REF" is the index into kRadios, so E gives 1, the EEPROM button.
            const int index = QString("REF").indexOf(c);
            QWidget *button = Button(kRadios[index]);
            if (keyboard) {
                QVERIFY(Focus(button));
                QTest::keyClick(button, Qt::Key_Space);
            } else {
                QTest::mouseClick(button, Qt::LeftButton);
            }
            // After every click exactly one is on, and it is the target.
            const QString states = RadioStates();
            QCOMPARE(states.count('1'), 1);
            // The three targets are numbered 1 to 3 in the order of the buttons, so "010" with its
            // 1 at index 1 must mean target 2.
            QCOMPARE(states.indexOf('1') + 1, ravor::target);
        }
        QCOMPARE(ravor::target, target);
        // The widgets show what the controls hold.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(qobject_cast<QAbstractButton *>(Button(kRadios[i]))->isChecked(), i + 1 == target);
    }

    // A click raises value-changed and commit; only value-changed acts, so
    // a commit alone leaves the buttons and the target as they are.
    void radioButtonsActOnValueChangedOnly_data() {
        QTest::addColumn<int>("index");  // RAM, EEPROM, file
        QTest::newRow("EEPROM") << 1;
        QTest::newRow("file") << 2;
    }
    void radioButtonsActOnValueChangedOnly() {
        QFETCH(int, index);
        // In the same order as kRadios, since one index picks both the callback and its button.
        const CtrlCallbackPtr callbacks[] = {CC_RBTRam, CC_RBTEeprom, CC_RBTFile};
        // Sets up a button that is already on while the target is still RAM. The callbacks are
        // called directly, because a real click would raise both events and hide which of them
        // acted.
        for (int radio : kRadios) SetCtrlVal(pHandle, radio, radio == kRadios[index] ? 1 : 0);
        ravor::target = RAM;
        callbacks[index](pHandle, kRadios[index], EVENT_COMMIT, nullptr, 0, 0);
        QCOMPARE(ravor::target, RAM);
        QCOMPARE(RadioStates(), index == 1 ? QString("010") : QString("001"));
        callbacks[index](pHandle, kRadios[index], EVENT_VAL_CHANGED, nullptr, 0, 0);
        // Value-changed now moves the target to the button that is on; the buttons themselves need
        // no change.
        QCOMPARE(ravor::target, index + 1);
        QCOMPARE(RadioStates(), index == 1 ? QString("010") : QString("001"));
    }

    // ---- setpoint and tolerance boxes --------------------------------------

    void boxesAndReadouts_data() {
        QTest::addColumn<int>("box");
        QTest::addColumn<int>("readout");
        QTest::addColumn<bool>("everyStep");  // else on Enter only
        // The tolerance readout follows each change of its box, while the setpoint readout waits
        // until the entry is committed.
        QTest::newRow("tolerance") << int(PANEL_NEDITTolerance) << int(PANEL_NUMTolerance) << true;
        QTest::newRow("setpoint") << int(PANEL_NEDITTeach) << int(PANEL_NUMSetpoint) << false;
    }
    void boxesAndReadouts() {
        QFETCH(int, box);
        QFETCH(int, readout);
        QFETCH(bool, everyStep);
        // Box and readout start equal, and 200 is also the starting value of committed below.
        SetCtrlVal(pHandle, box, 200);
        SetCtrlVal(pHandle, readout, 200);
        // Neither 512 nor 100 is a value that the steps reach, so a step that wrote to the set
        // would be seen at the end.
        tVal = 512;
        tTol = 100;
        auto *widget = qobject_cast<QAbstractSpinBox *>(Button(box));
        QVERIFY(widget);
        QVERIFY(Focus(widget));

        // Each step: a key (or, with no key, "37" typed over the entry) and
        // the value the box holds then; Enter commits the entry.
        const struct { Qt::Key key; double box; } steps[] = {
            {Qt::Key_Up, 201}, {Qt::Key_Up, 202}, {Qt::Key_Down, 201}, {Qt::Key_Return, 201},
            {Qt::Key_unknown, 37}, {Qt::Key_Enter, 37}, {Qt::Key_Down, 36},
        };
        // The value at the last Enter, which is what the setpoint readout must show. Over the
        // seven steps it is 200, 200, 200, 201, 201, 37, 37, while the box goes 201, 202, 201,
        // 201, 37, 37, 36.
        double committed = 200;
        for (const auto &step : steps) {
            if (step.key == Qt::Key_unknown) {
                QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(widget, "37");
            } else {
                QTest::keyClick(widget, step.key);
            }
            if (step.key == Qt::Key_Return || step.key == Qt::Key_Enter) committed = step.box;
            // The box already counts as 37 when the digits are typed and Enter has not yet come.
            QCOMPARE(Shown(pHandle, box), step.box);
            QCOMPARE(Shown(pHandle, readout), everyStep ? step.box : committed);
        }

        // The set itself changes only when the panel is read.
        QCOMPARE(int(tVal), 512);
        QCOMPARE(int(tTol), 100);
    }

private:
    // One value per row of kFields, in the same order; filled once in initTestCase and only read
    // after that.
    std::vector<double> startValues_;
};

QTEST_MAIN(ParameterPanelTest)
#include "test_parameter_panel.moc"
