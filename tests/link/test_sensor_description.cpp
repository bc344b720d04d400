// What the sensor tells of itself and of its video line: the hardware
// description (command 10) and what the panels make of it, the firmware
// text (command 7, read without processing events), the video data blocks
// (commands 9 and 11), and the connect sequence that runs them after the
// link check, against a scripted peer and the simulated sensor.
#include "link/com232.h"
#include "live/gui.h"
#include "parameters/parameters.h"
#include "platform/formatting.h"
#include "platform/observe.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "shell/sensor_port.h"
#include "shell/sensor_description.h"
#include "sim/eeprom_store.h"
#include "support/panel_fixture.h"
#include "support/pty_peer.h"
#include "support/sim_process.h"
#include "support/threaded_pty_peer.h"

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>

using namespace ravor;

namespace {
constexpr quint16 kAnswerSync = 0x00AA;
const QString kBefore = QStringLiteral("status before the read");

QByteArray EchoAnswer() { return AnswerFrame(kAnswerSync, 5, {1, 2, 3}); }

// A sensor that answers `command` with `reply` and the echo as a sensor does.
ThreadedPtyPeer::Script Answering(int command, QByteArray reply) {
    return [command, reply](const QByteArray &request) {
        const int asked = WordAt(request, 2);
        if (asked == 5) return EchoAnswer();
        return asked == command ? reply : QByteArray();
    };
}

// Distinct samples whose two bytes differ, so that a byte-order slip shows.
quint16 Sample(int k) { return static_cast<quint16>(0x0300 + 7 * k); }
QByteArray SampleBytes(int count) {
    QByteArray bytes;
    for (int k = 0; bytes.size() < count; ++k) {
        bytes.append(static_cast<char>(Sample(k) >> 8));
        bytes.append(static_cast<char>(Sample(k) & 0xFF));
    }
    return bytes.left(count);
}

// 72 bytes of 36 big-endian words, zero words after the given ones.
QByteArray WordBytes(const QList<quint16> &words) {
    QByteArray bytes(72, '\0');
    for (int i = 0; i < words.size() && i < 36; ++i) {
        bytes[2 * i] = static_cast<char>(words[i] >> 8);
        bytes[2 * i + 1] = static_cast<char>(words[i] & 0xFF);
    }
    return bytes;
}
QList<quint16> CharWords(const QByteArray &text, quint16 highByte = 0) {
    QList<quint16> words;
    for (char c : text) words << static_cast<quint16>((highByte << 8) | static_cast<unsigned char>(c));
    return words;
}
// A text sent as plain bytes but taken one character a big-endian word.
QString LowBytesOfWords(const QString &text) {
    QString out;
    const QByteArray bytes = text.toLatin1() + '\0';
    for (qsizetype i = 1; i < bytes.size() && bytes[i] != '\0'; i += 2) out += QChar(bytes[i]);
    return out;
}
QByteArray ZeroPadded(const QByteArray &text, int size) { return text + QByteArray(size - text.size(), '\0'); }

// Takes the place of the clock and looks at the status at every reading.
// The waits read the clock once per pass, the firmware wait included,
// during which no timer of the test runs; so the texts held or shown while
// a wait runs are all seen, in order.
class ClockProbe {
public:
    // The first reading (the start of the first wait) may hold until the
    // peer's whole answer waits; `clock` maps the call count and the real
    // seconds since that reading to what the wait is told.
    std::function<void()> atStart;
    std::function<double(int call, double real)> clock;
    QStringList shown;  // texts of the status box, each change once
    QStringList held;   // texts of szStatus

    ClockProbe() { SetTimerSource([this] { return read(); }); }
    ~ClockProbe() { SetTimerSource({}); }
    ClockProbe(const ClockProbe &) = delete;
    ClockProbe &operator=(const ClockProbe &) = delete;

private:
    double read() {
        if (calls_ == 0 && atStart) atStart();
        if (calls_ == 0) origin_ = std::chrono::steady_clock::now();
        Note(shown, StatusText());
        Note(held, QString::fromLatin1(szStatus));
        const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - origin_).count();
        const int call = calls_++;
        return clock ? clock(call, real) : real;
    }
    static void Note(QStringList &list, const QString &text) {
        if (list.isEmpty() || list.last() != text) list << text;
    }
    int calls_ = 0;
    std::chrono::steady_clock::time_point origin_;
};

// A clock for ClockProbe where the test knows when nothing more comes on the
// line (`settled`): from then on each reading is a quarter second later than
// the last, so that a time-out comes after a few passes instead of in real
// time; until then it is the real time.
std::function<double(int, double)> SkipOnceSettled(std::function<bool()> settled) {
    auto skipped = std::make_shared<double>(0.0);
    return [settled = std::move(settled), skipped](int, double real) {
        if (settled()) *skipped += 0.25;
        return real + *skipped;
    };
}

// Settled while the last request written is one the simulated sensor, run
// with these options, leaves unanswered (--mute).
std::function<bool()> LastRequestMuted(const QStringList &options) {
    const int at = int(options.indexOf("--mute"));
    if (at < 0 || at + 1 >= options.size()) return [] { return false; };
    QList<int> muted;
    for (const QString &code : options[at + 1].split(',')) muted << code.toInt();
    return [muted] { return muted.contains(order); };
}

// True when `expected` appears in `seen` in this order (others between).
bool InOrder(const QStringList &seen, const QStringList &expected) {
    qsizetype at = 0;
    for (const QString &text : expected) {
        at = seen.indexOf(text, at);
        if (at < 0) return false;
        ++at;
    }
    return true;
}

QByteArray HwLine(int line) {
    char text[256] = {};
    GetTextBoxLine(pPopup, POPUP_HWTEXT, line, text, sizeof text);
    return QByteArray(text);
}
QString HwLineShown(int line) {
    auto *box = qobject_cast<QPlainTextEdit *>(GetCtrlWidget(pPopup, POPUP_HWTEXT));
    return box ? box->toPlainText().split('\n').value(line) : QString();
}
int PopupAttr(int control, int attribute) {
    int value = -1;
    GetCtrlAttribute(pPopup, control, attribute, &value);
    return value;
}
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
    ReplaceTextBoxLine(pPopup, POPUP_HWTEXT, 0, "line 0 before");
    ReplaceTextBoxLine(pPopup, POPUP_HWTEXT, 1, "line 1 before");
    SetCtrlAttribute(pPopup, POPUP_NUMGain, ATTR_VISIBLE, 1);
    SetCtrlAttribute(pPopup, POPUP_NUMGain, ATTR_DIMMED, gainDimmed);
    SetCtrlAttribute(pPopup, POPUP_NEDITPixBeg, ATTR_VISIBLE, 0);
    SetCtrlAttribute(pPopup, POPUP_NEDITPixEnd, ATTR_VISIBLE, 0);
    SetAxisScalingMode(pHandle, PANEL_STRIPCHART, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, 999.0);
    SetAxisScalingMode(pHandle, PANEL_VIDEOGRAPH, VAL_XAXIS, VAL_MANUAL, 1.0, 999.0);
    for (int i = 0; i < kVideoSamples; ++i) xArray[i] = xSArray[i] = -7.0;
    pixE = 777;
}

void FillPp() {
    for (int i = 0; i < PNUM; ++i) pp[i] = static_cast<unsigned short>(0x1100 + 3 * i);
}
void CheckRequest(const QByteArray &request, int command, const QList<quint16> &words) {
    QCOMPARE(request.size(), 36);
    QCOMPARE(WordAt(request, 0), quint16(0x0055));
    QCOMPARE(int(WordAt(request, 2)), command);
    for (int i = 0; i < PNUM; ++i) QCOMPARE(WordAt(request, 4 + 2 * i), words.value(i));
}
QList<quint16> PpWords() {
    QList<quint16> words;
    for (int i = 0; i < PNUM; ++i) words << pp[i];
    return words;
}

QList<int> LoggedCommands(const QByteArray &log) {
    QList<int> commands;
    for (const QByteArray &line : log.split('\n')) {
        const int at = line.indexOf("rx command ");
        if (at >= 0) commands << line.mid(at + 11).split(' ').value(0).toInt();
    }
    return commands;
}
}  // namespace

class SensorDescriptionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(ShowProgramPanels());
        protocol::ParameterSet words = protocol::kFactoryParameters;
        words[protocol::kSetpoint] = 345;
        QFile file(state.filePath("eeprom.dat"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const std::string image = sim::EncodeEeprom(words);
        file.write(image.data(), static_cast<qint64>(image.size()));
    }

    void init() { InitVars(); }

    void cleanup() {
        SetTimerSource({});
        CloseCom(1);
        CloseCom(2);
        LineChanged();
        peer.reset();
    }

    // ---- hardware description ---------------------------------------------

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
        const QString p1024x25 = QString::fromUtf8("CCD-ZUVODO:1024 pixel; 25µm pixel-pitch;");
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
        QTest::newRow("2, resolution 500: gain dimmed stays") << 2 << 500 << 1024 << none << none << 1 << 1 << 1
                                                              << false << false;
        QTest::newRow("2, resolution 0: gain enabled stays") << 2 << 0 << 1024 << none << none << 0 << 0 << 1
                                                             << false << false;
        QTest::newRow("3") << 3 << 0 << 512 << QString::fromUtf8("CCD-ZUVODO:512 pixel; 25µm pixel-pitch;")
                           << "12,8mm working range" << 1 << 0 << 1 << true << false;
        QTest::newRow("4") << 4 << 0 << 1024 << QString::fromUtf8("CCD-ZUVODO:512 pixel; 12,5µm pixel-pitch;")
                           << "6,4mm working range" << 0 << 1 << 1 << true << false;
        QTest::newRow("101") << 101 << 0 << 256 << QString::fromUtf8("CCD-ZUVODO:256 pixel; 63.5µm pixel-pitch;")
                             << "16mm working range" << 0 << 1 << 1 << false << false;
        QTest::newRow("102") << 102 << 0 << 768 << QString::fromUtf8("CCD-ZUVODO:768 pixel; 63.5µm pixel-pitch;")
                             << "48,8mm working range" << 1 << 1 << 0 << false << false;
        QTest::newRow("103") << 103 << 0 << 1280 << QString::fromUtf8("CCD-ZUVODO:1280 pixel; 63.5µm pixel-pitch;")
                             << "75mm working range - restricted" << 0 << 0 << 0 << false << true;
        QTest::newRow("104") << 104 << 0 << 1536 << QString::fromUtf8("CCD-ZUVODO:1536 pixel; 63.5µm pixel-pitch;")
                             << "97,5mm working range" << 0 << 0 << 0 << false << false;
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
        openPeer(Answering(10, AnswerFrame(kAnswerSync, 10, {quint16(type), quint16(pixels), quint16(resolution), 0})));
        ResetHardwareView(gainDimmedBefore);
        FillPp();
        const QList<quint16> asked = PpWords();

        QCOMPARE(TakeHardwareOutcome(GetHARDWAREInfo()), 1);
        CheckRequest(peer->requests().value(0), 10, asked);

        const QString was0 = "line 0 before", was1 = "line 1 before";
        const QString shown0 = line0.isNull() ? was0 : line0, shown1 = line1.isNull() ? was1 : line1;
        QCOMPARE(HwLineShown(0), shown0);  // the micro sign as one character, U+00B5
        QCOMPARE(HwLineShown(1), shown1);
        QCOMPARE(HwLine(0), shown0.toLatin1());  // and as the one byte 0xB5 of Windows-1252
        QCOMPARE(HwLine(1), shown1.toLatin1());
        QCOMPARE(PopupAttr(POPUP_NUMGain, ATTR_DIMMED), gainDimmed);
        QCOMPARE(PopupAttr(POPUP_NUMGain, ATTR_VISIBLE), gainVisible);
        QCOMPARE(PopupAttr(POPUP_NEDITPixBeg, ATTR_VISIBLE), pixelBoxes ? 1 : 0);
        QCOMPARE(PopupAttr(POPUP_NEDITPixEnd, ATTR_VISIBLE), pixelBoxes ? 1 : 0);
        const Range strip = AxisOf(PANEL_STRIPCHART, VAL_LEFT_YAXIS);
        QCOMPARE(strip.mode, int(VAL_MANUAL));
        QCOMPARE(strip.min, 0.0);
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
        QTest::newRow("512") << 1 << 512 << 12 << 512 << 512 << 2 << -1;
        QTest::newRow("768") << 102 << 768 << 12 << 768 << 768 << 3 << -1;
        QTest::newRow("1024") << 1 << 1024 << 12 << 1024 << 1024 << 4 << -1;
        QTest::newRow("1280, unrestricted type") << 1 << 1280 << 12 << 1280 << 1280 << 5 << 2;
        QTest::newRow("1280, restricted, pixB 12") << 103 << 1280 << 12 << 777 << 1280 << 5 << 2;
        QTest::newRow("1280, restricted, pixB 4") << 103 << 1280 << 4 << 777 << 1280 << 5 << 0;
        QTest::newRow("1280, restricted, pixB 1275") << 103 << 1280 << 1275 << 777 << 1280 << 5 << 255;
        QTest::newRow("1280, restricted, pixB 1280") << 103 << 1280 << 1280 << 777 << 1280 << 5 << 0;
        QTest::newRow("1536") << 104 << 1536 << 12 << 1536 << 1536 << 6 << -1;
        QTest::newRow("256") << 101 << 256 << 12 << 256 << 256 << 1 << -1;
        QTest::newRow("2048") << 1 << 2048 << 12 << 2048 << 256 << 1 << -1;
        QTest::newRow("1000") << 1 << 1000 << 12 << 1000 << 256 << 1 << -1;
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
        openPeer(Answering(10, AnswerFrame(kAnswerSync, 10, {quint16(type), quint16(pixels), 0, 0})));
        ResetHardwareView(0);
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
        QTest::newRow("100 after a CCD that dims the gain") << 4 << 0 << 512 << 100 << 0 << 1 << 0 << 1;
        QTest::newRow("100, CCD 1 resolution 30") << 1 << 30 << 1024 << 100 << 0 << 1 << 0 << 1;
        QTest::newRow("400, CCD 1") << 1 << 30 << 1024 << 400 << 1 << 1 << 1 << 1;
        QTest::newRow("400, restricted CCD hides the gain") << 103 << 7 << 1280 << 400 << 1 << 0 << 1 << 1;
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
        openPeer(Answering(10, AnswerFrame(kAnswerSync, 10,
                                           {quint16(type), quint16(pixels), quint16(resolution), quint16(board)})));
        ResetHardwareView(1 - gainDimmed);
        // Before: the opposite of what the board should set, or a mix where
        // it should leave them alone, so that any change shows.
        int before[4];
        for (int k = 0; k < 4; ++k) {
            before[k] = boardDimmed < 0 ? k % 2 : 1 - boardDimmed;
            SetCtrlAttribute(pHandle, kBoardControls[k], ATTR_DIMMED, before[k]);
        }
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
        const QList<quint16> words = {103, 1280, 30, 400};
        openPeer(Answering(answered ? 10 : -1, AnswerFrame(kAnswerSync, 9, words)));
        ResetHardwareView(0);
        SetCtrlAttribute(pHandle, PANEL_NUMAnaMode, ATTR_DIMMED, 0);
        ccdtype = 1, ccdmaxpixel = 1024, ccdresolution = 31, pcbtype = 100;
        SetStatus(qPrintable(kBefore));
        ClockProbe probe;
        if (!answered) probe.clock = SkipOnceSettled([] { return true; });  // nothing comes

        QCOMPARE(TakeHardwareOutcome(GetHARDWAREInfo()), 0);
        // The four words are taken before the command word is looked at.
        const QList<int> globals = {ccdtype, ccdmaxpixel, ccdresolution, pcbtype};
        QCOMPARE(globals, (answered ? QList<int>{103, 1280, 30, 400} : QList<int>{1, 1024, 31, 100}));
        QCOMPARE(QString::fromLatin1(szStatus), answered ? kBefore : QString("Timeout-RS-232..."));
        // Nothing else was touched.
        QCOMPARE(int(pixE), 777);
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

    // ---- firmware text --------------------------------------------------------

    void firmwareText_data() {
        QTest::addColumn<int>("board");
        QTest::addColumn<QByteArray>("reply");  // empty: no answer
        QTest::addColumn<int>("holdFor");       // the wait starts once these bytes wait (0: at once)
        QTest::addColumn<int>("count");         // returned: the bytes waiting at the last query
        QTest::addColumn<int>("bytesRead");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("version");   // null: not looked at
        const QByteArray text20 = "VIVOZI fw 2.10 build";
        QByteArray noZero;
        for (int i = 0; i < 72; ++i) noZero.append(char('A' + i % 26));
        const QString none;
        QTest::newRow("board 3, text and zero") << 3 << ZeroPadded(text20, 72) << 0 << 72 << 72 << QString(text20)
                                                << none;
        QTest::newRow("board 0, one character a word")
            << 0 << WordBytes(CharWords("VIVOZI word firmware 3.1")) << 0 << 72 << 72
            << "VIVOZI word firmware 3.1" << "VIVOZI word firmware 3.1";
        QTest::newRow("board 0, low bytes only, a zero low byte ends")
            << 0 << WordBytes(CharWords("Fw 4.2", 0x12) + QList<quint16>{0x0100} + CharWords("rest")) << 0 << 72
            << 72 << "Fw 4.2" << "Fw 4.2";
        QTest::newRow("board 0, 36 characters") << 0 << WordBytes(CharWords(QByteArray(36, 'x'))) << 0 << 72 << 72
                                                << QString(36, 'x') << QString(36, 'x');
        QTest::newRow("board 3, 72 bytes without a zero") << 3 << noZero << 0 << 72 << 72
                                                          << QString(noZero.left(71)) << none;
        QTest::newRow("no answer") << 3 << QByteArray() << 0 << 0 << 0 << "Timeout - reading firmware info!" << none;
        QTest::newRow("40 bytes") << 3 << QByteArray(40, 'V') << 0 << 40 << 40 << "Timeout - reading firmware info!"
                                  << none;
        QTest::newRow("80 bytes") << 3 << ZeroPadded(text20, 80) << 80 << 80 << 80 << kBefore << none;
        QTest::newRow("80 bytes, board 0") << 0 << WordBytes(CharWords(text20)) + QByteArray(8, '\0') << 80 << 80 << 80
                                           << kBefore << none;
        QTest::newRow("1100 bytes") << 3 << ZeroPadded(text20, 1100) << 1100 << 1100 << 1024 << kBefore << none;
    }
    void firmwareText() {
        QFETCH(int, board);
        QFETCH(QByteArray, reply);
        QFETCH(int, holdFor);
        QFETCH(int, count);
        QFETCH(int, bytesRead);
        QFETCH(QString, status);
        QFETCH(QString, version);
        openPeer(Answering(reply.isEmpty() ? -1 : 7, reply));
        pcbtype = static_cast<unsigned short>(board);
        SetStatus(qPrintable(kBefore));
        std::strcpy(szVersion, "version before");
        rx_flag = 1;
        FillPp();
        const QList<quint16> asked = PpWords();
        ClockProbe probe;
        if (holdFor > 0) probe.atStart = [this, holdFor] { QVERIFY(peer->waitUntilWaiting(holdFor)); };
        // A reply cut short times out: once it is written nothing more comes.
        if (status.startsWith("Timeout"))
            probe.clock = SkipOnceSettled([this, reply] { return reply.isEmpty() || peer->repliesSent() > 0; });

        QCOMPARE(ShowFirmwareOutcome(GetVERSIONInfo(ShowStatusText)), count);
        QCOMPARE(nBytesR, bytesRead);
        QCOMPARE(QString::fromLatin1(szStatus), status);
        QCOMPARE(StatusText(), status);
        if (!version.isNull()) QCOMPARE(QString::fromLatin1(szVersion), version);
        else QVERIFY2(!std::strcmp(szVersion, "") || !std::strcmp(szVersion, "version before"), szVersion);
        QCOMPARE(probe.shown.value(0), QString("Waiting for firmware info ..."));
        CheckRequest(peer->requests().value(0), 7, asked);
        QCOMPARE(PpWords(), asked);

        // The line is left as the exchanges expect it.
        QCOMPARE(rx_flag, 0);
        QCOMPARE(GetInQLen(com), 0);
        QCOMPARE(GetOutQLen(com), 0);
        QCOMPARE(CheckComLine(com).result, 1);  // the receive notification is back
    }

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

    // ---- video data blocks ------------------------------------------------

    void videoBlocks_data() {
        QTest::addColumn<int>("samples");     // 64 or 256
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("replyBytes");  // 0: no answer
        QTest::addColumn<bool>("hold");       // the wait starts once the whole reply waits
        QTest::addColumn<int>("bytesRead");
        QTest::addColumn<int>("decoded");     // samples taken from the reply; the rest of the block reads 0
        QTest::addColumn<QString>("status");
        const QString got64 = "Data[64] block received!", got256 = "Data[256] block received!";
        const QString late64 = "Timeout-RS-232 while reading 64 data-words!";
        const QString late256 = "Timeout-RS-232 while reading 256 data-words!";
        QTest::newRow("64 from 0") << 64 << 0 << 1 << 128 << false << 128 << 64 << got64;
        QTest::newRow("64 from 192") << 64 << 192 << 0 << 128 << false << 128 << 64 << got64;
        QTest::newRow("64 from 224: the line ends first") << 64 << 224 << 0 << 128 << false << 128 << 32 << got64;
        QTest::newRow("256") << 256 << 0 << 0 << 512 << false << 512 << 256 << got256;
        QTest::newRow("64, no answer") << 64 << 64 << 0 << 0 << false << 0 << 0 << late64;
        QTest::newRow("256, no answer") << 256 << 0 << 0 << 0 << false << 0 << 0 << late256;
        QTest::newRow("64, 100 of 128 bytes") << 64 << 0 << 0 << 100 << false << 100 << 50 << late64;
        QTest::newRow("256, 301 of 512 bytes") << 256 << 0 << 0 << 301 << false << 301 << 150 << late256;
        QTest::newRow("64, 130 bytes") << 64 << 0 << 0 << 130 << true << 130 << 64 << kBefore;
        QTest::newRow("64, 1100 bytes") << 64 << 0 << 0 << 1100 << true << 1024 << 64 << kBefore;
        QTest::newRow("256, 1100 bytes") << 256 << 0 << 0 << 1100 << true << 1024 << 256 << kBefore;
    }
    void videoBlocks() {
        QFETCH(int, samples);
        QFETCH(int, start);
        QFETCH(int, flag);
        QFETCH(int, replyBytes);
        QFETCH(bool, hold);
        QFETCH(int, bytesRead);
        QFETCH(int, decoded);
        QFETCH(QString, status);
        const int command = samples == 64 ? 9 : 11;
        openPeer(Answering(replyBytes > 0 ? command : -1, SampleBytes(replyBytes)));
        const PolledAnswers polled(2 * samples);  // as the video loop does around the reads
        std::memset(szReadBuf, 0x5A, sizeof szReadBuf);
        for (unsigned short &s : adcbuf) s = 0xBEEF;
        FillPp();
        const QList<quint16> ppBefore = PpWords();
        SetStatus(qPrintable(kBefore));
        ClockProbe probe;
        if (hold) probe.atStart = [this, replyBytes] { QVERIFY(peer->waitUntilWaiting(replyBytes)); };
        if (status.startsWith("Timeout"))
            probe.clock = SkipOnceSettled([this, replyBytes] { return replyBytes == 0 || peer->repliesSent() > 0; });

        const BlockOutcome block =
            samples == 64 ? ReadData64(start, flag, adcbuf, ShowStatusText) : ReadData256(adcbuf, ShowStatusText);
        QVERIFY(!block.superseded);
        ShowBlockOutcome(block);
        QCOMPARE(nBytesR, bytesRead);
        QCOMPARE(StatusText(), status);
        const QString waiting = samples == 64 ? "Waiting for Data[64] ..." : "Waiting for Data[256] ...";
        QCOMPARE(probe.shown.value(0), waiting);
        const QList<quint16> words = samples == 64 ? QList<quint16>{quint16(start), quint16(flag)} : QList<quint16>{};
        CheckRequest(peer->requests().value(0), command, words);
        QCOMPARE(PpWords(), ppBefore);
        for (int i = 0; i < kVideoSamples; ++i) {
            const int k = i - start;
            const bool inBlock = k >= 0 && k < samples;
            const int expected = !inBlock ? 0xBEEF : k < decoded ? Sample(k) : 0;
            QCOMPARE(int(adcbuf[i]), expected);
        }
    }

    // The time edges of both polled reads: an elapsed time equal to the
    // limit still waits, and an answer that is complete at the poll that
    // finds the limit passed counts all the same.
    void answerAtTheTimeLimit_data() {
        QTest::addColumn<bool>("firmware");  // else a 64-sample block
        QTest::addColumn<double>("limit");
        QTest::addColumn<bool>("limitPassed");
        QTest::newRow("firmware, 2.0 s on the dot") << true << 2.0 << false;
        QTest::newRow("firmware, past 2.0 s with all 72 bytes in") << true << 2.0 << true;
        QTest::newRow("video, 1.5 s on the dot") << false << TIMEOUT << false;
        QTest::newRow("video, past 1.5 s with all 128 bytes in") << false << TIMEOUT << true;
    }
    void answerAtTheTimeLimit() {
        QFETCH(bool, firmware);
        QFETCH(double, limit);
        QFETCH(bool, limitPassed);
        const QByteArray text = "edge firmware";
        const QByteArray reply = firmware ? ZeroPadded(text, 72) : SampleBytes(128);
        // On the dot: the answer comes a while after the clock reads the
        // limit, so the wait must go on. Passed: it waits whole at the
        // first poll, which already finds the limit passed.
        openPeer(Answering(firmware ? 7 : 9, reply), limitPassed ? 0 : 30);
        pcbtype = 3;
        ClockProbe probe;
        if (limitPassed) probe.atStart = [this, reply] { QVERIFY(peer->waitUntilWaiting(int(reply.size()))); };
        const double later = limitPassed ? limit + 0.1 : limit;
        // A wait that fails to end ends all the same: after 3 s the clock jumps.
        probe.clock = [later](int call, double real) { return call == 0 ? 10.0 : real < 3.0 ? 10.0 + later : 99.0; };
        if (firmware) {
            QCOMPARE(ShowFirmwareOutcome(GetVERSIONInfo(ShowStatusText)), 72);
            QCOMPARE(QString::fromLatin1(szStatus), QString(text));
        } else {
            const PolledAnswers polled(128);
            for (unsigned short &s : adcbuf) s = 0xBEEF;
            ShowBlockOutcome(ReadData64(0, 0, adcbuf, ShowStatusText));
            QCOMPARE(StatusText(), QString("Data[64] block received!"));
            QCOMPARE(int(adcbuf[0]), int(Sample(0)));
            QCOMPARE(int(adcbuf[63]), int(Sample(63)));
        }
    }

    // ---- connect sequence ---------------------------------------------------

    // After the link check: hardware, RAM set, firmware text; a failing
    // step says so and the next one runs all the same.
    void connectSequence_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("passes");  // szStatus on the way, in order
        QTest::addColumn<QString>("status");      // at the end
        QTest::addColumn<QList<int>>("requests");
        QTest::addColumn<int>("setpoint");        // on the panel at the end
        const QList<int> all = {5, 10, 2, 7};
        const QString echoOk = "Echo Check - Line Ok!", ramOk = "Parameter-frame received! - Line Ok!";
        const QString hwError = "Error reading HARDWARE-info!", fwError = "Error reading firmware-info!";
        QTest::newRow("all good") << QStringList() << QStringList{echoOk, ramOk} << kSimFirmware << all << 345;
        // Without the hardware answer the board type stays 0, the word form.
        QTest::newRow("no hardware answer, board 0") << QStringList{"--mute", "10", "--board", "0"}
                                                     << QStringList{echoOk, hwError, ramOk} << kSimFirmware << all << 345;
        QTest::newRow("no hardware answer, board 100: the text read as words")
            << QStringList{"--mute", "10", "--board", "100"} << QStringList{echoOk, hwError, ramOk}
            << LowBytesOfWords(kSimFirmware) << all << 345;
        QTest::newRow("hardware answer with command word 9") << QStringList{"--hw-command", "9"}
                                                             << QStringList{echoOk, hwError, ramOk} << kSimFirmware
                                                             << all << 345;
        QTest::newRow("no RAM answer") << QStringList{"--mute", "2"} << QStringList{echoOk, "Timeout-RS-232..."}
                                       << kSimFirmware << all << 123;
        QTest::newRow("no firmware answer") << QStringList{"--mute", "7"} << QStringList{echoOk, ramOk} << fwError
                                            << all << 345;
        QTest::newRow("firmware answer of 40 bytes") << QStringList{"--firmware-length", "40"}
                                                     << QStringList{echoOk, ramOk} << fwError << all << 345;
        QTest::newRow("board 0: firmware in words") << QStringList{"--board", "0"} << QStringList{echoOk, ramOk}
                                                    << kSimFirmware << all << 345;
        QTest::newRow("no echo") << QStringList{"--mute", "5"} << QStringList() << "Timeout-RS-232..." << QList<int>{5}
                                 << 123;
    }
    void connectSequence() {
        QFETCH(QStringList, options);
        QFETCH(QStringList, passes);
        QFETCH(QString, status);
        QFETCH(QList<int>, requests);
        QFETCH(int, setpoint);
        SimProcess sim;
        const QString device = sim.start(options << "--verbose" << "--eeprom" << state.filePath("eeprom.dat"));
        QVERIFY(!device.isEmpty());
        UsePorts({device});
        com = 1;
        tVal = 123;  // what the panel shows when the RAM set does not come
        SetCtrlVal(pHandle, PANEL_NEDITTeach, tVal);
        QStringList held;
        {
            ClockProbe probe;
            probe.clock = SkipOnceSettled(LastRequestMuted(options));
            InitRS232(com);
            held = probe.held;
        }
        QVERIFY2(InOrder(held, passes), qPrintable(held.join(" | ")));
        QCOMPARE(StatusText(), status);
        QCOMPARE(QString::fromLatin1(szStatus), status);
        unsigned short shown = 0;
        GetCtrlVal(pHandle, PANEL_NEDITTeach, &shown);
        QCOMPARE(int(shown), setpoint);
        // The sensor logs a request once it has taken it whole: a time-out
        // on the test's clock can end the sequence before the last request
        // has crossed the line.
        QByteArray log;
        QTRY_VERIFY_WITH_TIMEOUT(
            (log += sim.process().readAllStandardError()).count("rx command ") >= requests.size(), 3000);
        sim.stop();
        log += sim.process().readAllStandardError();
        QCOMPARE(LoggedCommands(log), requests);
    }

    // The sequence reads the RAM set whatever target the radio buttons show.
    void portChangeReadsRamWhateverTheButtonsShow() {
        SimProcess sim;
        const QString device = sim.start({"--verbose", "--eeprom", state.filePath("eeprom.dat")});
        QVERIFY(!device.isEmpty());
        UsePorts({"/nonexistent/tty", device});
        SetCtrlVal(pHandle, PANEL_DropDCom, 1);
        SetCtrlVal(pHandle, PANEL_RBTEeprom, 1);
        CC_RBTEeprom(pHandle, PANEL_RBTEeprom, EVENT_VAL_CHANGED, nullptr, 0, 0);
        QCOMPARE(target, EEPROM);

        SetCtrlVal(pHandle, PANEL_DropDCom, 2);
        CC_DropDCom(pHandle, PANEL_DropDCom, EVENT_COMMIT, nullptr, 0, 0);
        QCOMPARE(com, 2);
        QCOMPARE(StatusText(), kSimFirmware);
        QCOMPARE(target, RAM);
        int eepromOn = -1, ramOn = -1;
        GetCtrlVal(pHandle, PANEL_RBTEeprom, &eepromOn);
        GetCtrlVal(pHandle, PANEL_RBTRam, &ramOn);
        QCOMPARE(eepromOn, 1);
        QCOMPARE(ramOn, 0);
        sim.stop();
        QCOMPARE(LoggedCommands(sim.process().readAllStandardError()), (QList<int>{5, 10, 2, 7}));

        SetCtrlVal(pHandle, PANEL_DropDCom, 1);
        SetCtrlVal(pHandle, PANEL_RBTRam, 1);
        SetCtrlVal(pHandle, PANEL_RBTEeprom, 0);
    }

private:
    void openPeer(ThreadedPtyPeer::Script script, int delayMs = 0) {
        peer = std::make_unique<ThreadedPtyPeer>(std::move(script), delayMs);
        QVERIFY(peer->isOpen());
        UsePorts({peer->path()});
        com = 1;
        QCOMPARE(OpenComConfig(com, "", 19200, 0, 8, 1, 4096, 4096), 0);
        InstallComCallback(com, eventMask, 36, ravor::sync, RX_Receive_Function, nullptr);
    }

    std::unique_ptr<ThreadedPtyPeer> peer;
    QTemporaryDir state;
};

QTEST_MAIN(SensorDescriptionTest)
#include "test_sensor_description.moc"
