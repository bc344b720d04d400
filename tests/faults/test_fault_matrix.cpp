// The fault matrix: every fault of the simulated sensor (a row) against
// every exchange of the program (a column), end to end: the program's own
// panels offscreen, the real serial path, the simulated sensor paced at
// 19200 baud on a pseudo-terminal. One simulated sensor serves a whole row,
// its cells one after another as a user would work, so that what one
// exchange leaves on the line (a late answer, the tail of a split one) meets
// the next.
//
// Each cell checks that
// - the status box shows the exchange's texts in order and ends with the
//   one the fault calls for (or the success text where the fault does not
//   touch the exchange);
// - the window kept handling its events: no gap of the program's own (the
//   time the machine kept it off the core left out) longer than its longest
//   wait that processes no events, dropping the noise that trails answers
//   (0.1 s), with 0.1 s to spare; in the connect sequence and the port
//   change, whose 0.2 s pauses and firmware wait (2.0 s) process no events,
//   no gap over those waits;
// - nothing undefined reached the variables: the parameter set, the
//   hardware description, the live variables (also at every redraw of the
//   bar graph), pp and the video samples hold either what they held before
//   the cell or the words of an answer the sensor sent whole to a request of
//   this cell, of the command that asked for them;
// - the program is idle again (no loop runs, no request waits).
//
// The rows are split over three programs (FAULT_GROUP) that can run side by
// side: the silent sensors, the late and vanishing ones, the garbled ones.
#include "calibration/popup.h"
#include "link/com232.h"
#include "live/gui.h"
#include "parameters/parameters.h"
#include "platform/graph_view.h"
#include "platform/observe.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "shell/sensor_port.h"
#include "sim/eeprom_store.h"
#include "support/loop_guard.h"
#include "support/mute_clock.h"
#include "support/panel_fixture.h"
#include "support/redraw_counter.h"
#include "support/sim_port.h"
#include "support/line_canary.h"
#include "support/stall_probe.h"
#include "support/status_texts.h"
#include "faults/sim_exchanges.h"

#include <QComboBox>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <array>
#include <map>
#include <memory>

using namespace ravor;

namespace {

// The columns, in the order a row runs them.
enum Exchange {
    kLinkCheck,
    kConnect,
    kGetRam,
    kGetEeprom,
    kTeach,
    kReset,
    kRun,
    kVideo100,
    kVideo400,
    kCalibration,
    kSendRam,
    kSendEeprom,
    kPortChange,
    kExchanges
};
const char *const kExchangeNames[kExchanges] = {
    "link check", "connect sequence", "Get RAM",          "Get EEPROM",  "Teach",       "Reset",      "Run",
    "Video 100",  "Video 400",        "calibration mode", "Send RAM",    "Send EEPROM", "port change"};

// Status texts: support/status_texts.h.
// Stands for the firmware text of the simulated sensor.
const QString kFirmware = "<firmware text>";

// What each exchange shows with a sensor that answers as it should: texts
// in the order shown (others may come between), the last one final.
QStringList SuccessTexts(Exchange e) {
    switch (e) {
        case kLinkCheck: return {kEchoOk};
        case kConnect: return {kGetWaiting, kGetOk, kFirmwareWaiting, kFirmware};
        case kGetRam:
        case kGetEeprom: return {kGetWaiting, kGetOk};
        case kTeach: return {kTaught, kGetWaiting, kGetOk};
        case kReset: return {kResetWaiting, kResetOk};
        case kRun: return {kLineOk};
        case kVideo100: return {kWaiting64, kReceived64};
        case kVideo400: return {kWaiting256, kReceived256};
        case kCalibration: return {kResetWaiting, kCalibrationOn, kLineOk};
        case kSendRam:
        case kSendEeprom: return {kTransmit, kLineOk};
        case kPortChange: return {kInitPort, kEchoOk, kGetWaiting, kGetOk, kFirmwareWaiting, kFirmware};
        case kExchanges: break;
    }
    return {};
}

// A sensor that never answers what it is asked, after a link check that
// did or did not pass.
std::map<Exchange, QStringList> Silent(bool echoAnswered, bool getWaitingShown = true) {
    const QStringList get = getWaitingShown ? QStringList{kGetWaiting, kTimeout} : QStringList{kTimeout};
    const QStringList connect = get + QStringList{kFirmwareWaiting, kFirmwareError};
    return {
        {kLinkCheck, {echoAnswered ? kEchoOk : kTimeout}},
        {kConnect, connect},
        {kGetRam, {kGetWaiting, kTimeout}},
        {kGetEeprom, {kGetWaiting, kTimeout}},
        {kTeach, {kTaught}},
        {kReset, {kResetWaiting, kTimeout}},
        {kRun, {kLineOk, kLineTimeout}},
        {kVideo100, {kLineTimeout, kWaiting64, kTimeout64}},
        {kVideo400, {kLineTimeout, kWaiting256, kTimeout256}},
        {kCalibration, {kResetWaiting, kTimeout}},
        {kPortChange, echoAnswered ? QStringList{kInitPort, kEchoOk} + connect : QStringList{kInitPort, kTimeout}},
    };
}

enum class Group { kSilent, kLate, kGarbled };

struct FaultRow {
    Group group;
    const char *name;
    QStringList args;
    // Where the fault shows: the texts shown, in order, the last one final.
    // An exchange not listed ends as with a sensor that answers.
    std::map<Exchange, QStringList> texts;
    int noiseBefore = 0;         // bytes in front of every answer
    bool longerAnswers = false;  // answers come with more bytes than they hold
    bool hangsUp = false;        // the device goes away in its first answer and comes back
};

const FaultRow kRows[] = {
    {Group::kGarbled, "sensor answers", {}, {}},
    // Passes the link check, then answers nothing.
    {Group::kSilent, "mute", {"--mute", "1,2,3,4,6,7,8,9,10,11,12"}, Silent(true)},
    // A dead line: the requests are taken off it, nothing ever answers.
    {Group::kSilent, "dead", {"--mute", "all"}, Silent(false)},
    {Group::kGarbled, "bad sync", {"--echo-sync", "1234"}, {{kLinkCheck, {kBadSync}}, {kPortChange, {kInitPort, kBadSync}}}},
    // The hardware answer does not repeat its command: the connect sequence
    // goes on and ends with the firmware text.
    {Group::kGarbled, "wrong echo", {"--hw-command", "9"}, {}},
    {Group::kGarbled, "noise before answers", {"--garbage", "5"}, {}, 5, true},
    {Group::kGarbled,
     "short firmware",
     {"--firmware-length", "40"},
     {{kConnect, {kGetOk, kFirmwareWaiting, kFirmwareError}},
      {kPortChange, {kInitPort, kEchoOk, kGetOk, kFirmwareWaiting, kFirmwareError}}}},
    {Group::kGarbled, "extra bytes", {"--extra-bytes", "4"}, {}, 0, true},
    // Pieces of 10 bytes 50 ms apart: the 512-byte line takes 2.5 s.
    {Group::kGarbled, "split answers", {"--split", "10:50"}, {{kVideo400, {kWaiting256, kTimeout256}}}},
    // Every answer 1.7 s late: past the 1.5 s time-outs, within the
    // firmware wait of 2.0 s.
    {Group::kLate,
     "late answers",
     {"--late", "1700"},
     [] {
         auto texts = Silent(false);
         texts[kConnect] = {kGetWaiting, kTimeout, kFirmwareWaiting, kFirmware};
         return texts;
     }()},
    // Unplugged 10 bytes into the first answer, back 100 ms later.
    {Group::kLate,
     "hang-up mid-answer",
     {"--hangup-after", "1", "--hangup-cut", "10", "--replug-after", "100"},
     Silent(false, /*getWaitingShown*/ false),
     0,
     false,
     true},
};

Group ThisGroup() {
    const QByteArray group = FAULT_GROUP;
    return group == "silent" ? Group::kSilent : group == "late" ? Group::kLate : Group::kGarbled;
}

// The sensor's sets: distinct, so that an answer taken for another's is seen.
protocol::ParameterSet WithWords(int power, int setpoint, int tolerance) {
    protocol::ParameterSet words = protocol::kFactoryParameters;
    words[protocol::kPower] = static_cast<std::uint16_t>(power);
    words[protocol::kSetpoint] = static_cast<std::uint16_t>(setpoint);
    words[protocol::kTolerance] = static_cast<std::uint16_t>(tolerance);
    return words;
}
const protocol::ParameterSet kEepromSet = WithWords(450, 345, 77);
const protocol::ParameterSet kRamSet = WithWords(550, 600, 40);

constexpr int kLiveWords = protocol::kRunFrameWords;  // the run frame's words the live variables take

// What a cell may change, taken before and after it.
struct State {
    QList<int> params;  // the sixteen parameter variables
    QList<int> pp;
    QList<int> hardware;  // ccdtype, ccdmaxpixel, ccdresolution, pcbtype
    QList<int> live;      // the words of a run frame, as the live variables hold them
    QList<int> samples;   // adcbuf
    QList<int> written;   // data words of the last frame the program wrote
};

QList<int> LiveWords() {
    using namespace protocol;
    QList<int> words(kLiveWords);
    words[kLeftEdge] = Ledge;
    words[kRightEdge] = Redge;
    words[kMeasuredPixels] = Mvalue;
    words[kMicrometresLow] = int(umValue & 0xFFFF);
    words[kMicrometresHigh] = int(umValue >> 16);
    words[kRunSetpoint] = tVal;
    words[kRunTolerance] = tTol;
    words[kEdgeCount] = edcnt;
    words[kMeasureStart] = mvstart;
    words[kMeasureEnd] = mvend;
    words[kPixelDelta] = pixdelta;
    words[kAnalogMax] = anaMax;
    words[kAnalogMin] = anaMin;
    words[kInput0] = in0;
    return words;
}

State Take() {
    State s;
    for (int i = 0; i < PNUM; ++i) {
        s.params << ParameterVariable(i);
        s.pp << pp[i];
    }
    s.hardware = QList<int>(protocol::kHardwareWords);
    s.hardware[protocol::kCcdType] = ccdtype;
    s.hardware[protocol::kCcdPixels] = ccdmaxpixel;
    s.hardware[protocol::kCcdResolution] = ccdresolution;
    s.hardware[protocol::kBoardType] = pcbtype;
    s.live = LiveWords();
    for (unsigned short v : adcbuf) s.samples << v;
    for (int i = 0; i < PNUM; ++i) s.written << frame::GetWord(szWriteBuf + 4, i);
    return s;
}

// Distinct values before each cell, within the panel's ranges.
void SetBefore(Exchange cell) {
    const protocol::ParameterSet words = WithWords(600 + cell, 300 + cell, 50 + cell);
    for (int i = 0; i < PNUM; ++i) ParameterVariable(i) = words[static_cast<std::size_t>(i)];
    SetPanelValues();
    for (int i = 0; i < PNUM; ++i) pp[i] = static_cast<unsigned short>(1000 + 16 * cell + i);
    Ledge = 11, Redge = 22, Mvalue = 33, umValue = 0x50004, edcnt = 3, mvstart = 44, mvend = 55, pixdelta = 66;
    anaMax = 77, anaMin = 88, in0 = 99;
    std::fill(std::begin(adcbuf), std::end(adcbuf), static_cast<unsigned short>(900 + cell));
    // As the sensor described itself; the connect sequence and the port
    // change start from another sensor's description (of the same pixel
    // count, which the panel's range checks use, and the same board, which
    // picks the firmware text's form). Video 400 stands for a sensor
    // of board 400: the simulated one sends either kind of block.
    if (cell == kConnect || cell == kPortChange) ccdtype = 2, ccdmaxpixel = 1024, ccdresolution = 250, pcbtype = 100;
    else ccdtype = 1, ccdmaxpixel = 1024, ccdresolution = 30, pcbtype = cell == kVideo400 ? 400 : 100;
}

QString Join(const QList<int> &words) {
    QStringList out;
    for (int w : words) out << QString::number(w);
    return out.join(' ');
}

void ClickMain(int control) { QTest::mouseClick(Button(control), Qt::LeftButton); }
void PressMain(int control) {  // Send and Stop act on the press
    QTest::mousePress(Button(control), Qt::LeftButton);
    QTest::mouseRelease(Button(control), Qt::LeftButton);
}

}  // namespace

class FaultMatrixTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(ShowProgramPanels());
        QVERIFY(state.isValid());
        linkPath = state.filePath("ttyVIVOZI");
    }

    void cleanupTestCase() {
        stop_flag = 1;
        CloseCom(com);
        sim.reset();
        clock.reset();
    }

    void matrix_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("exchange");
        for (int r = 0; r < int(std::size(kRows)); ++r) {
            if (kRows[r].group != ThisGroup()) continue;
            for (int e = 0; e < kExchanges; ++e)
                QTest::addRow("%s: %s", kRows[r].name, kExchangeNames[e]) << r << e;
        }
    }

    void matrix() {
        QFETCH(int, row);
        QFETCH(int, exchange);
        const auto e = Exchange(exchange);
        // Which of an answer and its time-out came first, and whether the
        // line was quiet long enough, rest on margins down to the 0.1 s of
        // quiet that ends a stray answer. A cell in which the machine held
        // the window, the sensor or the bytes on the line for half that
        // cannot be judged: it runs again on a newly started sensor, and is
        // skipped only if the machine held every try.
        constexpr qint64 kJudgeableHold = 50;
        QVERIFY(canary.valid());
        constexpr int kTries = 4;
        for (int attempt = 1;; ++attempt) {
            CellResult result;
            runCell(row, e, result);
            if (QTest::currentTestFailed() || result.faults.isEmpty()) return;
            const QString report = result.faults.join("\n   ") + "\n   texts: " + result.texts.join(" | ");
            if (result.longestHold < kJudgeableHold) QFAIL(qPrintable(report));
            if (attempt == kTries)
                QSKIP(qPrintable(QString("the machine held the window, the sensor or the line %1 ms or more in each of %2 tries; the last:\n   %3")
                                     .arg(kJudgeableHold)
                                     .arg(kTries)
                                     .arg(report)));
            qWarning("run again, the machine held the window, the sensor or the line for %lld ms: %s", result.longestHold, qPrintable(report));
            simRow = -1;
        }
    }

private:
    struct CellResult {
        QStringList faults;
        QStringList texts;
        qint64 longestHold = 0;
    };

    // Runs one cell and notes what it found at fault; a failed step of
    // setting it up fails the test itself.
    void runCell(int row, Exchange e, CellResult &result) {
        const FaultRow &fault = kRows[row];
        if (row != simRow) QVERIFY2(startRow(row), "the simulated sensor did not start");
        QVERIFY2(portReady(fault), "the device did not come back");
        const LoopGuard safety;

        // The cell's start, in the sensor's log.
        const QByteArray marker = MarkerRequest(e);
        QCOMPARE(ComWrt(com, marker.constData(), int(marker.size())), int(marker.size()));
        SetBefore(e);
        SetStatus(qPrintable(QString("before ") + kExchangeNames[e]));
        ShowStatus();
        const State before = Take();
        const QString textBefore = StatusText();

        StatusTexts shown;
        QVERIFY(shown.valid());
        QList<QList<int>> drawn;  // live variables at every redraw of the bar graph
        auto *bar = qobject_cast<PlotView *>(GetCtrlWidget(pHandle, PANEL_BARGRAPH));
        QVERIFY(bar);
        const auto recorder = connect(bar, &PlotView::redrawn, [&drawn] { drawn << LiveWords(); });
        StallProbe stall;
        stall.watchSensor(sim->process().processId());
        stall.arm();
        canary.restart();
        drive(e);
        const qint64 longestStall = stall.disarm();
        const qint64 lineDelay = canary.longestDelay();
        disconnect(recorder);
        const State after = Take();
        const QString final = StatusText();
        const int firmwareCount = ret, blockCount = nBytesR;
        const bool idle = !LiveLoopRunning() && !ExchangeWaiting();

        // What the sensor logged of this cell: its answers come in by now
        // (a late one is not needed: it was not taken).
        QTest::qWait(60);
        log.take(sim->process().readAllStandardError());
        const QList<SimExchange> exchanges = log.ofCell(e);

        QStringList faults;
        checkTexts(fault, e, shown.texts, final, textBefore, firmwareCount, blockCount, faults);
        // The spare 0.1 s is for a loaded machine: a sleep that ends the
        // trailing-byte wait may overrun it, and the sensor answers later.
        const qint64 stallBound = e == kConnect || e == kPortChange ? 2500 : qint64(kTrailMost * 1000) + 100;
        if (longestStall > stallBound)
            faults << QString("the window handled no events for %1 ms (bound %2 ms; %3 ms of it on the core; %4 ms "
                              "more the machine held it)")
                          .arg(longestStall)
                          .arg(stallBound)
                          .arg(stall.cpuShare())
                          .arg(stall.machineShare());
        if (!idle) faults << "a loop or a request is still under way";
        checkVariables(e, before, after, drawn, exchanges, faults);
        result = {faults, shown.texts, std::max(stall.longestHold(), lineDelay)};
    }

    // Starts the row's simulated sensor as port 1, its EEPROM and RAM
    // holding sets of their own.
    bool startRow(int row) {
        stop_flag = 1;
        CloseCom(com);
        LineChanged();
        sim.reset();
        log.clear();
        simRow = row;
        // A silent sensor's time-outs need not be waited for in real time.
        clock.reset();
        if (kRows[row].group == Group::kSilent) clock = std::make_unique<MuteClock>(kRows[row].args);
        QFile file(state.filePath("eeprom.dat"));
        if (!file.open(QIODevice::WriteOnly)) return false;
        const std::string image = sim::EncodeEeprom(kEepromSet);
        file.write(image.data(), qint64(image.size()));
        file.close();
        sim = std::make_unique<SimProcess>();
        QStringList args = kRows[row].args;
        args << "--verbose" << "--drift" << "0" << "--link" << linkPath << "--eeprom" << file.fileName();
        if (sim->start(args).isEmpty() || !OpenSimPort(linkPath)) return false;
        // The RAM set differs from the EEPROM's: a write the sensor does not answer.
        unsigned char write[protocol::kFrameBytes];
        frame::Encode(write, protocol::kRequestSync, protocol::kWriteRam, kRamSet.data());
        if (ComWrt(com, reinterpret_cast<const char *>(write), protocol::kFrameBytes) != protocol::kFrameBytes)
            return false;
        QByteArray text;
        QElapsedTimer clock;
        clock.start();
        while (!text.contains("RAM set written") && clock.elapsed() < 3000) {
            QTest::qWait(10);
            text += sim->process().readAllStandardError();
        }
        log.take(text);
        return text.contains("RAM set written");
    }

    // A device that went away in the last cell is back: the port opened
    // again on it, as a user would choose it again.
    bool portReady(const FaultRow &fault) {
        if (!fault.hangsUp || GetInQLen(com) != kComPortNotOpen) return true;
        QElapsedTimer clock;
        clock.start();
        while (!QFileInfo(linkPath).isSymLink() && clock.elapsed() < 3000) QTest::qWait(10);
        CloseCom(com);
        LineChanged(/*samePortAgain*/ true);
        return OpenSimPort(linkPath);
    }

    // Runs the exchange through the program's own controls, as a user
    // would; returns once the program is done with it.
    void drive(Exchange e) {
        QTimer stopper;  // ends the live loops: Run after three frames drawn, the others at once
        RedrawCounter frames(PANEL_BARGRAPH);
        connect(&stopper, &QTimer::timeout, [&] {
            if (!LiveLoopRunning() || stop_flag != 0) return;
            if (e == kRun && frames.count < 3) return;
            PressMain(PANEL_BTNStop);
        });
        stopper.start(2);
        switch (e) {
            case kLinkCheck: ShowLinkCheck(com); break;
            case kConnect:
                LearnSensor();
                ShowStatus();  // as InitRS232 ends
                break;
            case kGetRam:
            case kSendRam:
                ClickMain(PANEL_RBTRam);
                e == kGetRam ? ClickMain(PANEL_BTNGet) : PressMain(PANEL_BTNSend);
                break;
            case kGetEeprom:
            case kSendEeprom:
                ClickMain(PANEL_RBTEeprom);
                e == kGetEeprom ? ClickMain(PANEL_BTNGet) : PressMain(PANEL_BTNSend);
                ClickMain(PANEL_RBTRam);
                break;
            case kTeach: ClickMain(PANEL_ButtonTeach); break;
            case kReset: ClickMain(PANEL_ButtonReset); break;
            case kRun: ClickMain(PANEL_BTNRun); break;
            case kVideo100:
            case kVideo400: ClickMain(PANEL_BTNVideo); break;
            case kCalibration:
                DisplayPanel(pPopup);
                QTest::mouseClick(GetCtrlWidget(pPopup, POPUP_ActivateCalibration), Qt::LeftButton);
                HidePanel(pPopup);
                break;
            case kPortChange: {
                auto *selector = qobject_cast<QComboBox *>(GetCtrlWidget(pHandle, PANEL_DropDCom));
                if (!selector || SetCtrlVal(pHandle, PANEL_DropDCom, 1) != 0) break;
                emit selector->activated(selector->currentIndex());  // as a user's choice
                break;
            }
            case kExchanges: break;
        }
    }

    void checkTexts(const FaultRow &fault, Exchange e, const QStringList &texts, const QString &final,
                    const QString &textBefore, int firmwareCount, int blockCount, QStringList &faults) {
        const auto listed = fault.texts.find(e);
        QStringList expected = listed != fault.texts.end() ? listed->second : SuccessTexts(e);
        QString wanted = expected.last();
        bool finalOk = final == wanted;
        if (wanted == kFirmware) {
            // More than 72 bytes waiting at the firmware query: no text, the
            // parameter read's outcome stays. Noise in front of the answer
            // is shown in front of the text.
            expected.removeLast();
            if (fault.longerAnswers && firmwareCount > protocol::kFirmwareBytes) {
                wanted = kGetOk;
                finalOk = final == kGetOk;
            } else {
                wanted = kSimFirmware;
                finalOk = final.endsWith(kSimFirmware) && (fault.noiseBefore > 0 || final == kSimFirmware);
            }
        }
        if (fault.longerAnswers && (wanted == kReceived64 || wanted == kReceived256)) {
            // More bytes waiting than the block holds: the samples are
            // taken, the status text stays (an earlier block's, or the one
            // before the loop).
            const int bytes = 2 * (wanted == kReceived64 ? protocol::kVideoBlockSamples : protocol::kVideoSamples);
            if (blockCount > bytes) {
                finalOk = final == wanted || final == textBefore;
                expected.removeLast();
            }
        }
        if (!finalOk) faults << QString("status box ends with \"%1\", not \"%2\"").arg(final, wanted);
        if (!InOrder(texts, expected))
            faults << QString("the texts shown miss \"%1\" in this order").arg(expected.join(" | "));
    }

    // Values a variable may take after the cell: those before, or the words
    // of an answer to one of this cell's requests of the given commands.
    static QList<QList<int>> Answers(const QList<SimExchange> &exchanges, std::initializer_list<int> commands,
                                     int from, int count) {
        QList<QList<int>> out;
        for (const SimExchange &x : exchanges)
            if (std::find(commands.begin(), commands.end(), x.command) != commands.end() &&
                x.answer.size() >= from + count)
                out << x.answer.mid(from, count);
        return out;
    }

    static void Expect(const char *what, const QList<int> &value, const QList<int> &before,
                       const QList<QList<int>> &answers, QStringList &faults) {
        if (value == before || answers.contains(value)) return;
        QStringList allowed{Join(before)};
        for (const QList<int> &a : answers) allowed << Join(a);
        faults << QString("%1 hold %2, neither the values before nor an answer of this cell (%3)")
                      .arg(what, Join(value), allowed.join(" / "));
    }

    void checkVariables(Exchange e, const State &before, const State &after, const QList<QList<int>> &drawn,
                        const QList<SimExchange> &exchanges, QStringList &faults) {
        const bool live = e == kRun || e == kVideo100 || e == kVideo400 || e == kCalibration;
        const bool video = e == kVideo100 || e == kVideo400;

        // The parameter set: whole from an answer to the read, or only the
        // words a run frame or the calibration answer carry.
        const int read = e == kGetEeprom ? protocol::kReadEeprom
                         : e == kGetRam || e == kTeach || e == kConnect || e == kPortChange ? protocol::kReadRam
                                                                                            : -1;
        if (read >= 0) {
            Expect("the parameter variables", after.params, before.params, Answers(exchanges, {read}, 0, 16), faults);
        } else {
            QList<int> rest = after.params, restBefore = before.params;
            for (int word : {protocol::kSetpoint, protocol::kTolerance, protocol::kSlope, protocol::kIntersect}) rest[word] = restBefore[word] = -1;
            if (rest != restBefore)
                faults << QString("the parameter variables changed: %1").arg(Join(after.params));
            Expect("tVal and tTol", after.params.mid(protocol::kSetpoint, 2), before.params.mid(protocol::kSetpoint, 2),
                   live ? Answers(exchanges, {protocol::kRunFrame}, protocol::kRunSetpoint, 2) : QList<QList<int>>{},
                   faults);
            Expect("slope and intersect", after.params.mid(protocol::kSlope, 2), before.params.mid(protocol::kSlope, 2),
                   e == kCalibration ? Answers(exchanges, {protocol::kCalibration}, 0, 2) : QList<QList<int>>{}, faults);
        }

        // The hardware description, learnt by the connect sequence only.
        const bool learns = e == kConnect || e == kPortChange;
        Expect("the hardware description", after.hardware, before.hardware,
               learns ? Answers(exchanges, {protocol::kHardware}, 0, protocol::kHardwareWords) : QList<QList<int>>{},
               faults);

        // The live variables, at every redraw and at the end. tVal and tTol
        // (words 5 and 6) are parameter variables too, looked at above.
        const int liveWords = video ? kVideoLoopWords : kLiveWords;
        const QList<QList<int>> frames =
            live ? Answers(exchanges, {protocol::kRunFrame}, 0, liveWords) : QList<QList<int>>{};
        for (QList<int> shown : drawn + QList<QList<int>>{after.live}) {
            QList<int> wordsBefore = before.live.mid(0, liveWords);
            shown = shown.mid(0, liveWords);
            if (!live)
                for (int word : {protocol::kRunSetpoint, protocol::kRunTolerance}) shown[word] = wordsBefore[word] = -1;
            Expect("the live variables", shown, wordsBefore, frames, faults);
        }

        // pp: as before, a request's words (the last one the program wrote
        // among them: the sensor may log it only later), or an answer frame's.
        QList<QList<int>> words{after.written};
        for (const SimExchange &x : exchanges) {
            if (x.request.size() == PNUM) words << x.request;
            if (x.answer.size() == PNUM) words << x.answer;
        }
        if (e == kLinkCheck || e == kPortChange) {  // word 0 may hold the echo's sync word
            QList<QList<int>> tails;
            for (const QList<int> &w : words) tails << w.mid(1);
            Expect("pp", after.pp.mid(1), before.pp.mid(1), tails, faults);
        } else {
            Expect("pp", after.pp, before.pp, words, faults);
        }

        // The video samples: the sensor's are 0..1023, those that did not
        // come read 0; anything else is bytes out of step.
        if (video) {
            const auto wild = std::find_if(after.samples.begin(), after.samples.end(), [](int v) { return v > 1023; });
            if (wild != after.samples.end() && kRows[simRow].noiseBefore == 0)
                faults << QString("video sample %1 reads %2").arg(wild - after.samples.begin()).arg(*wild);
        } else if (after.samples != before.samples) {
            faults << "the video samples changed";
        }
    }

    QTemporaryDir state;
    QString linkPath;
    std::unique_ptr<SimProcess> sim;
    int simRow = -1;
    LineCanary canary;  // how late the machine hands on the line's bytes
    SimExchanges log;
    std::unique_ptr<MuteClock> clock;
};

QTEST_MAIN(FaultMatrixTest)
#include "test_fault_matrix.moc"
