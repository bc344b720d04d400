// The hardware description (command 10) against a scripted sensor: what
// the CCD and board types mean, and what the panels make of them (the
// popup's description lines, gain and pixel-range boxes, the graphs' axes,
// the board's controls).
#include "link/com232.h"
#include "live/gui.h"
#include "platform/observe.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "sensor_peer.h"
#include "shell/sensor_description.h"
#include "support/clock_probe.h"
#include "support/panel_fixture.h"
#include "support/status_texts.h"

#include <QPlainTextEdit>
#include <QtTest>

using namespace ravor;

namespace {
// Reads a description line the way the program does, as bytes in its own character set.
// HwLineShown() reads the same line from the widget as Unicode; comparing both catches a micro
// sign that is right in one and wrong in the other.
QByteArray HwLine(int line) {
    char text[256] = {};
    GetTextBoxLine(pPopup, POPUP_HWTEXT, line, text, sizeof text);
    return QByteArray(text);
}

// Gives a null string if the control is not a plain text box or has no such line, so a missing
// line fails the comparison instead of crashing the test.
QString HwLineShown(int line) {
    auto *box = qobject_cast<QPlainTextEdit *>(GetCtrlWidget(pPopup, POPUP_HWTEXT));
    return box ? box->toPlainText().split('\n').value(line) : QString();
}

int PopupAttr(int control, int attribute) {
    // The attributes read here are 0 or 1, so a leftover -1 cannot pass for either.
    int value = -1;
    GetCtrlAttribute(pPopup, control, attribute, &value);
    return value;
}

// Scaling mode and limits of one graph axis. The -1 values stand until the axis has been read.
struct Range {
    int mode = -1;
    double min = -1, max = -1;
};

Range AxisOf(int control, int axis) {
    Range r;
    GetAxisScalingMode(pHandle, control, axis, &r.mode, &r.min, &r.max);
    return r;
}

// The main-panel controls that follow the board type.
constexpr int kBoardControls[] = {PANEL_NUMAnaMode, PANEL_AnaOutput, PANEL_NUMAnaMin, PANEL_NUMAnaMax};

// The popup and graphs as a sensor left them before: a row's outcome must
// not depend on the rows before it.
void ResetHardwareView(int gainDimmed) {
    // Marker texts: a row that expects a line to stay as it was compares with these.
    ReplaceTextBoxLine(pPopup, POPUP_HWTEXT, 0, "line 0 before");
    ReplaceTextBoxLine(pPopup, POPUP_HWTEXT, 1, "line 1 before");
    SetCtrlAttribute(pPopup, POPUP_NUMGain, ATTR_VISIBLE, 1);
    // The caller picks the start: the opposite of the expected state to show a change, or the same
    // state to show that it is kept.
    SetCtrlAttribute(pPopup, POPUP_NUMGain, ATTR_DIMMED, gainDimmed);
    SetCtrlAttribute(pPopup, POPUP_NEDITPixBeg, ATTR_VISIBLE, 0);
    SetCtrlAttribute(pPopup, POPUP_NEDITPixEnd, ATTR_VISIBLE, 0);
    // 999 is no pixel count of any row, so an axis limit still at 999 means the axis was not
    // rescaled.
    SetAxisScalingMode(pHandle, PANEL_STRIPCHART, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, 999.0);
    SetAxisScalingMode(pHandle, PANEL_VIDEOGRAPH, VAL_XAXIS, VAL_MANUAL, 1.0, 999.0);
    // Positions on the line are zero or more, so -7 marks a sample that was not written. Zero
    // would not do, as it is a valid position and also fills the start of a shifted array.
    for (int i = 0; i < kVideoSamples; ++i) xArray[i] = xSArray[i] = -7.0;
    // Again no pixel count of any row: 777 afterwards means that pixE was left alone.
    pixE = 777;
}
}  // namespace

// Each test scripts the sensor's answer to command 10, puts the panels into a known state, runs
// TakeHardwareOutcome(GetHARDWAREInfo()) and then looks at globals, controls and axes. The line
// must be open and the view reset before that call. The panels are created once and shared by all
// rows, so whatever a new row looks at needs a start value in ResetHardwareView() or in the test
// itself.
class HardwareInfoTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(ShowProgramPanels()); }

    void init() { InitVars(); }

    void cleanup() { line.close(); }

    void ccdDescription_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<QString>("line0");  // null: left as it was
        QTest::addColumn<QString>("line1");
        QTest::addColumn<int>("gainDimmedBefore");
        QTest::addColumn<int>("gainDimmed");
        QTest::addColumn<int>("gainVisible");
        QTest::addColumn<bool>("stripToPixels");
        QTest::addColumn<bool>("pixelBoxes");
        const QString none;
        // Shared by the three type 2 rows whose resolution is known; only their second line
        // differs.
        const QString p1024x25 = QString::fromUtf8("CCD-ZUVODO:1024 pixel; 25µm pixel-pitch;");
        // For types 1 and 2 the resolution word picks the text: type 1 with 30 names a lens, with
        // 31 a bare pixel pitch.
        QTest::newRow("1, resolution 30") << 1 << 30 << 1024 << QString::fromUtf8("CCD-ZUVODO:1024 pixel; 3.0µm res.;")
                                          << "opt.-lense, 3.0mm working range" << 1 << 0 << 1 << false << false;
        QTest::newRow("1, resolution 31") << 1 << 31 << 1024
                                          << QString::fromUtf8("CCD-ZUVODO:1024 pixel; 7.8µm pixel-pitch;")
                                          << "8.0mm working range" << 1 << 0 << 1 << false << false;
        QTest::newRow("2, resolution 750") << 2 << 750 << 1024 << p1024x25 << "opt.-lense, 75mm working range" << 1
                                           << 0 << 1 << false << false;
        QTest::newRow("2, resolution 350") << 2 << 350 << 1024 << p1024x25 << "opt.-lense, 35mm working range" << 1
                                           << 0 << 1 << false << false;
        QTest::newRow("2, resolution 250") << 2 << 250 << 1024 << p1024x25 << "25,4mm working range" << 1 << 0 << 1
                                           << false << false;
        // A resolution that type 2 does not know changes neither text nor gain. It takes this row
        // and the next to show it: the gain starts dimmed here and enabled there, and both times
        // stays so.
        QTest::newRow("2, resolution 500: gain dimmed stays") << 2 << 500 << 1024 << none << none << 1 << 1 << 1
                                                              << false << false;
        QTest::newRow("2, resolution 0: gain enabled stays") << 2 << 0 << 1024 << none << none << 0 << 0 << 1
                                                             << false << false;
        QTest::newRow("3") << 3 << 0 << 512 << QString::fromUtf8("CCD-ZUVODO:512 pixel; 25µm pixel-pitch;")
                           << "12,8mm working range" << 1 << 0 << 1 << true << false;
        // The text goes by the type alone and says 512 pixel, though the sensor reports 1024. The
        // strip chart follows the reported count, so its upper limit becomes 1024.
        QTest::newRow("4") << 4 << 0 << 1024 << QString::fromUtf8("CCD-ZUVODO:512 pixel; 12,5µm pixel-pitch;")
                           << "6,4mm working range" << 0 << 1 << 1 << true << false;
        QTest::newRow("101") << 101 << 0 << 256 << QString::fromUtf8("CCD-ZUVODO:256 pixel; 63.5µm pixel-pitch;")
                             << "16mm working range" << 0 << 1 << 1 << false << false;
        // From type 102 on the gain box is hidden. It starts dimmed here and stays dimmed, so
        // hiding it does not also enable it.
        QTest::newRow("102") << 102 << 0 << 768 << QString::fromUtf8("CCD-ZUVODO:768 pixel; 63.5µm pixel-pitch;")
                             << "48,8mm working range" << 1 << 1 << 0 << false << false;
        // The one type in this table that brings up the two pixel-range boxes.
        QTest::newRow("103") << 103 << 0 << 1280 << QString::fromUtf8("CCD-ZUVODO:1280 pixel; 63.5µm pixel-pitch;")
                             << "75mm working range - restricted" << 0 << 0 << 0 << false << true;
        QTest::newRow("104") << 104 << 0 << 1536 << QString::fromUtf8("CCD-ZUVODO:1536 pixel; 63.5µm pixel-pitch;")
                             << "97,5mm working range" << 0 << 0 << 0 << false << false;
        // The neighbours of the known ranges 1 to 4 and 101 to 104. Such a type replaces the first
        // line, leaves the second as it was and enables the gain. The spelling of the expected
        // text has to match what the program shows.
        for (int type : {0, 5, 100, 105})
            QTest::addRow("unknown type %d", type) << type << 30 << 1024 << "CCD-ZUVODO: no information avialable!"
                                                   << none << 1 << 0 << 1 << false << false;
    }
    void ccdDescription() {
        QFETCH(int, type);
        QFETCH(int, resolution);
        QFETCH(int, pixels);
        QFETCH(QString, line0);
        QFETCH(QString, line1);
        QFETCH(int, gainDimmedBefore);
        QFETCH(int, gainDimmed);
        QFETCH(int, gainVisible);
        QFETCH(bool, stripToPixels);
        QFETCH(bool, pixelBoxes);
        // Word order of the answer: CCD type, pixel count, resolution, board type. Board 0 leaves
        // the controls alone, so what is seen on the gain below comes from the CCD type.
        line.open(Answering(10, AnswerFrame(kAnswerSync, 10, {quint16(type), quint16(pixels), quint16(resolution), 0})));
        ResetHardwareView(gainDimmedBefore);
        FillPp();
        // Kept before the call, because the request has to carry the parameter words as they stood
        // when it was sent.
        const QList<quint16> asked = PpWords();

        QCOMPARE(TakeHardwareOutcome(GetHARDWAREInfo()), 1);
        CheckRequest(line.peer->requests().value(0), 10, asked);

        const QString was0 = "line 0 before", was1 = "line 1 before";
        // A null string in the row means the marker from ResetHardwareView() must still be there.
        const QString shown0 = line0.isNull() ? was0 : line0, shown1 = line1.isNull() ? was1 : line1;
        QCOMPARE(HwLineShown(0), shown0);  // the micro sign as one character, U+00B5
        QCOMPARE(HwLineShown(1), shown1);
        // Latin-1 and Windows-1252 agree on the micro sign, so toLatin1() gives the expected byte.
        QCOMPARE(HwLine(0), shown0.toLatin1());  // and as the one byte 0xB5 of Windows-1252
        QCOMPARE(HwLine(1), shown1.toLatin1());
        QCOMPARE(PopupAttr(POPUP_NUMGain, ATTR_DIMMED), gainDimmed);
        QCOMPARE(PopupAttr(POPUP_NUMGain, ATTR_VISIBLE), gainVisible);
        QCOMPARE(PopupAttr(POPUP_NEDITPixBeg, ATTR_VISIBLE), pixelBoxes ? 1 : 0);
        QCOMPARE(PopupAttr(POPUP_NEDITPixEnd, ATTR_VISIBLE), pixelBoxes ? 1 : 0);
        const Range strip = AxisOf(PANEL_STRIPCHART, VAL_LEFT_YAXIS);
        QCOMPARE(strip.mode, int(VAL_MANUAL));
        QCOMPARE(strip.min, 0.0);
        // Types 3 and 4 set the upper limit to the reported count, for example 512; the other rows
        // keep 999.
        QCOMPARE(strip.max, stripToPixels ? double(pixels) : 999.0);
    }

    // Where the 256 video samples lie on the line, and the pixel range.
    void linePositions_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("pixelBegin");
        QTest::addColumn<int>("pixelEnd");      // pixE afterwards (777 before)
        QTest::addColumn<int>("maxPixel");      // ccdmaxpixel afterwards
        QTest::addColumn<int>("step");          // xArray[i] = step * i
        QTest::addColumn<int>("shiftedBy");     // xSArray: -1 left alone, 0 a copy, else moved right
        // The 256 samples are spread over the whole line, so the step is the pixel count divided
        // by 256: 512 gives 2, 1536 gives 6.
        QTest::newRow("512") << 1 << 512 << 12 << 512 << 512 << 2 << -1;
        QTest::newRow("768") << 102 << 768 << 12 << 768 << 768 << 3 << -1;
        QTest::newRow("1024") << 1 << 1024 << 12 << 1024 << 1024 << 4 << -1;
        // With 1280 pixels the second array is filled too, moved right by pixB / step in whole
        // samples: 12 / 5 = 2. This happens for type 1 as well, but here pixE takes the pixel
        // count, while the restricted type 103 keeps it.
        QTest::newRow("1280, unrestricted type") << 1 << 1280 << 12 << 1280 << 1280 << 5 << 2;
        QTest::newRow("1280, restricted, pixB 12") << 103 << 1280 << 12 << 777 << 1280 << 5 << 2;
        // 4 / 5 is 0 in whole numbers, so the second array equals the first.
        QTest::newRow("1280, restricted, pixB 4") << 103 << 1280 << 4 << 777 << 1280 << 5 << 0;
        // The largest shift: 1275 / 5 = 255 leaves room for one sample, and that one has position
        // 0, so the whole array is zero.
        QTest::newRow("1280, restricted, pixB 1275") << 103 << 1280 << 1275 << 777 << 1280 << 5 << 255;
        // 1280 / 5 = 256 would push all samples out of the array; the result is an unshifted copy
        // instead.
        QTest::newRow("1280, restricted, pixB 1280") << 103 << 1280 << 1280 << 777 << 1280 << 5 << 0;
        QTest::newRow("1536") << 104 << 1536 << 12 << 1536 << 1536 << 6 << -1;
        QTest::newRow("256") << 101 << 256 << 12 << 256 << 256 << 1 << -1;
        // A count outside the known ones falls back to 256 pixels and step 1, while pixE and the
        // graph's axis still take the 2048 as reported.
        QTest::newRow("2048") << 1 << 2048 << 12 << 2048 << 256 << 1 << -1;
        QTest::newRow("1000") << 1 << 1000 << 12 << 1000 << 256 << 1 << -1;
        // The restricted type keeps pixE even when the count is unknown.
        QTest::newRow("2048, restricted") << 103 << 2048 << 12 << 777 << 256 << 1 << -1;
    }
    void linePositions() {
        QFETCH(int, type);
        QFETCH(int, pixels);
        QFETCH(int, pixelBegin);
        QFETCH(int, pixelEnd);
        QFETCH(int, maxPixel);
        QFETCH(int, step);
        QFETCH(int, shiftedBy);
        line.open(Answering(10, AnswerFrame(kAnswerSync, 10, {quint16(type), quint16(pixels), 0, 0})));
        ResetHardwareView(0);
        // Must be set before the request, since the shift is worked out from it while the answer
        // is taken.
        pixB = static_cast<unsigned short>(pixelBegin);

        QCOMPARE(TakeHardwareOutcome(GetHARDWAREInfo()), 1);
        QCOMPARE(int(pixE), pixelEnd);
        QCOMPARE(int(ccdmaxpixel), maxPixel);
        const Range x = AxisOf(PANEL_VIDEOGRAPH, VAL_XAXIS);
        QCOMPARE(x.mode, int(VAL_MANUAL));
        QCOMPARE(x.min, 1.0);
        QCOMPARE(x.max, double(pixels));  // as reported, also when the count is unknown
        for (int i = 0; i < kVideoSamples; ++i) QCOMPARE(xArray[i], double(step * i));
        for (int i = 0; i < kVideoSamples; ++i) {
            // With step 5 and a shift of 2, samples 0 and 1 are filled with 0, sample 2 has
            // position 0 and sample 3 position 5.
            const double expected = shiftedBy < 0 ? -7.0 : i < shiftedBy ? 0.0 : double(step * (i - shiftedBy));
            QCOMPARE(xSArray[i], expected);
        }
    }

    // The board type enables or dims the controls it has or lacks, after
    // the CCD type had its say on the gain; hidden stays hidden.
    void boardControls_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("board");
        QTest::addColumn<int>("gainDimmed");
        QTest::addColumn<int>("gainVisible");
        QTest::addColumn<int>("boardDimmed");  // the four board controls; -1: as they were
        QTest::addColumn<int>("rs232Dimmed");  // -1: as it was
        // CCD type 4 dims the gain and board 100 enables it again, which works only if the board
        // is handled last.
        QTest::newRow("100 after a CCD that dims the gain") << 4 << 0 << 512 << 100 << 0 << 1 << 0 << 1;
        QTest::newRow("100, CCD 1 resolution 30") << 1 << 30 << 1024 << 100 << 0 << 1 << 0 << 1;
        // The reverse: CCD type 1 enables the gain and board 400 dims it.
        QTest::newRow("400, CCD 1") << 1 << 30 << 1024 << 400 << 1 << 1 << 1 << 1;
        // Dimming by the board does not bring the box back: it ends up both dimmed and hidden.
        QTest::newRow("400, restricted CCD hides the gain") << 103 << 7 << 1280 << 400 << 1 << 0 << 1 << 1;
        // Boards 0 and 200 touch none of these controls, so the gain keeps what the CCD type gave
        // it.
        QTest::newRow("0, CCD 101 dims the gain") << 101 << 7 << 256 << 0 << 1 << 1 << -1 << -1;
        QTest::newRow("200, CCD 1") << 1 << 30 << 1024 << 200 << 0 << 1 << -1 << -1;
    }
    void boardControls() {
        QFETCH(int, type);
        QFETCH(int, resolution);
        QFETCH(int, pixels);
        QFETCH(int, board);
        QFETCH(int, gainDimmed);
        QFETCH(int, gainVisible);
        QFETCH(int, boardDimmed);
        QFETCH(int, rs232Dimmed);
        line.open(Answering(10, AnswerFrame(kAnswerSync, 10,
                                           {quint16(type), quint16(pixels), quint16(resolution), quint16(board)})));
        // Starts the gain at the opposite of the expected state, so a gain that nobody sets fails
        // the row.
        ResetHardwareView(1 - gainDimmed);
        // Before: the opposite of what the board should set, or a mix where
        // it should leave them alone, so that any change shows.
        int before[4];
        for (int k = 0; k < 4; ++k) {
            // Where the board should change nothing the controls start as 0, 1, 0, 1; setting all
            // four alike, either way, would then show.
            before[k] = boardDimmed < 0 ? k % 2 : 1 - boardDimmed;
            SetCtrlAttribute(pHandle, kBoardControls[k], ATTR_DIMMED, before[k]);
        }
        // Starts enabled: boards 100 and 400 have to dim it, the others have to leave it so.
        SetCtrlAttribute(pHandle, PANEL_NUMRs232Mode, ATTR_DIMMED, 0);

        QCOMPARE(TakeHardwareOutcome(GetHARDWAREInfo()), 1);
        QCOMPARE(int(pcbtype), board);
        QCOMPARE(PopupAttr(POPUP_NUMGain, ATTR_DIMMED), gainDimmed);
        QCOMPARE(PopupAttr(POPUP_NUMGain, ATTR_VISIBLE), gainVisible);
        for (int k = 0; k < 4; ++k) QCOMPARE(Dimmed(kBoardControls[k]), boardDimmed < 0 ? before[k] : boardDimmed);
        QCOMPARE(Dimmed(PANEL_NUMRs232Mode), rs232Dimmed < 0 ? 0 : rs232Dimmed);
    }

    // An answer that is not the hardware answer, and none at all.
    void hardwareAnswerNotTaken_data() {
        QTest::addColumn<bool>("answered");
        QTest::newRow("command word 9") << true;
        QTest::newRow("no answer") << false;
    }
    void hardwareAnswerNotTaken() {
        QFETCH(bool, answered);
        // Type, pixels, resolution and board, chosen so that taking them as a hardware answer
        // would leave visible traces: type 103 hides the gain and shows the pixel boxes, 1280
        // rescales the axis, board 400 dims the analog mode.
        const QList<quint16> words = {103, 1280, 30, 400};
        // The answer comes to command 10 with the right sync word but carries command word 9, so
        // the command word alone decides the outcome.
        line.open(Answering(answered ? 10 : -1, AnswerFrame(kAnswerSync, 9, words)));
        ResetHardwareView(0);
        SetCtrlAttribute(pHandle, PANEL_NUMAnaMode, ATTR_DIMMED, 0);
        // Each value differs from the one in the answer, so the globals tell whether the words
        // were taken.
        ccdtype = 1, ccdmaxpixel = 1024, ccdresolution = 31, pcbtype = 100;
        SetStatus(qPrintable(kBefore));
        ClockProbe probe;
        if (!answered) probe.clock = SkipOnceSettled([] { return true; });  // nothing comes

        // Both rows give 0; the globals and the status text below tell a wrong answer from a
        // missing one.
        QCOMPARE(TakeHardwareOutcome(GetHARDWAREInfo()), 0);
        // The four words are taken before the command word is looked at.
        const QList<int> globals = {ccdtype, ccdmaxpixel, ccdresolution, pcbtype};
        QCOMPARE(globals, (answered ? QList<int>{103, 1280, 30, 400} : QList<int>{1, 1024, 31, 100}));
        QCOMPARE(QString::fromLatin1(szStatus), answered ? kBefore : kTimeout);
        // Nothing else was touched.
        QCOMPARE(int(pixE), 777);
        // Sample 1 rather than 0: with 1280 pixels it would have become 5.
        QCOMPARE(xArray[1], -7.0);
        QCOMPARE(xSArray[1], -7.0);
        QCOMPARE(AxisOf(PANEL_VIDEOGRAPH, VAL_XAXIS).max, 999.0);
        QCOMPARE(HwLine(0), QByteArray("line 0 before"));
        QCOMPARE(HwLine(1), QByteArray("line 1 before"));
        QCOMPARE(PopupAttr(POPUP_NUMGain, ATTR_DIMMED), 0);
        QCOMPARE(PopupAttr(POPUP_NUMGain, ATTR_VISIBLE), 1);
        QCOMPARE(PopupAttr(POPUP_NEDITPixBeg, ATTR_VISIBLE), 0);
        QCOMPARE(Dimmed(PANEL_NUMAnaMode), 0);
    }

private:
    // Opened by each test with its own script. Qt Test calls cleanup() after each row, also after
    // a failed check, so the next row starts with a closed line.
    SensorLine line;
};

// The panels are real widgets, so this test needs the full application object, unlike the frame
// test.
QTEST_MAIN(HardwareInfoTest)
#include "test_hardware_info.moc"
