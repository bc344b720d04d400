/*
 * Carries out one command on one sensor port and returns the result as a PortOutcome. RunOnPort
 * opens the port, checks the link, calls the step for the command and closes the port again. The
 * steps report a failure by returning it, never by ending the program, so the close is always
 * reached once the port is open. Info learns the sensor's hardware and firmware, Get reads a
 * parameter set out, and Send writes one and compares what it reads back. Texts from the link are
 * code page 1252 and are converted on the way into an outcome.
 */
#include "cli/port_job.h"

#include "cli/statistics_json.h"
#include "link/com232.h"
#include "live/gui.h"
#include "live/line_file.h"
#include "live/live_statistics.h"
#include "live/record_line.h"
#include "live/statistics_figures.h"
#include "parameters/parameter_file_format.h"
#include "platform/console_runtime.h"
#include "platform/file_io.h"
#include "platform/port_trace.h"
#include "platform/rs232.h"
#include "platform/text_codec.h"
#include "platform/utility.h"

#include <QJsonArray>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace ravor::cli {

namespace {
using Clock = std::chrono::steady_clock;

// Texts the link puts up go to the trace, as the status box's do.
void NoteStatus(const char *text) {
    if (text) TraceNote("status", FromCp1252(text));
}

// The reason is converted into a string of the outcome's own, so callers may pass c_str() of a
// local or temporary string.
PortOutcome Failed(const QString &step, const char *reason) {
    NoteStatus(reason);
    PortOutcome outcome;
    outcome.step = step;
    outcome.reason = FromCp1252(reason);
    return outcome;
}

PortOutcome Done(const QString &summary, const QJsonObject &details) {
    PortOutcome outcome;
    outcome.ok = true;
    outcome.summary = summary;
    outcome.details = details;
    return outcome;
}

// Built on Failed, so it is traced and has a step and a reason like other failures; the flag tells
// it apart.
PortOutcome Interrupted() {
    PortOutcome outcome = Failed(QStringLiteral("interrupt"), "interrupted");
    outcome.interrupted = true;
    return outcome;
}

const char *StoreName(SetStore store) { return store == SetStore::kEeprom ? "EEPROM" : "RAM"; }

QJsonArray WordsArray(const unsigned short *words) {
    QJsonArray array;
    for (int i = 0; i < PNUM; ++i) array.append(words[i]);
    return array;
}

// The set as the sensor keeps it in `store`, into words.
std::optional<PortOutcome> ReadSet(SetStore store, unsigned short *words) {
    // An empty result means success. The words are written at the very end, so after a failure the
    // caller's array is untouched and must not be used.
    const SetReadOutcome read = ReadParameterSet(store, NoteStatus);
    if (read.exchange == kTimedOut) return Failed(QStringLiteral("read"), "Timeout-RS-232...");
    if (read.exchange != kAnswered) return Failed(QStringLiteral("read"), "the line was taken by another request");
    const int asked = store == SetStore::kEeprom ? protocol::kReadEeprom : protocol::kReadRam;
    // An answer to some other command could hold the other store's set, which would then be shown
    // under the wrong name.
    if (read.answerCommand != asked) {
        const std::string why = "the answer was to command " + std::to_string(read.answerCommand) + ", not " +
                                std::to_string(asked);
        return Failed(QStringLiteral("read"), why.c_str());
    }
    NoteStatus("Parameter-frame received! - Line Ok!");
    std::copy(pp, pp + PNUM, words);
    return std::nullopt;
}

// KeepHardware is a plain function without captures, so what it is given gets back to Info through
// this variable.
HardwareOutcome learnedHardware;
void KeepHardware(const HardwareOutcome &hardware) {
    learnedHardware = hardware;
    NoteStatus(hardware.status);
}

PortOutcome Info() {
    // Cleared first, so that the figures of a port handled earlier are not taken for this one's.
    learnedHardware = {};
    const ConnectOutcome connect = ConnectSequence(KeepHardware, NoteStatus);
    // Hardware is judged before firmware, so when both fail the hardware is the step named.
    if (learnedHardware.result != 1)
        return Failed(QStringLiteral("hardware"),
                      learnedHardware.status ? learnedHardware.status : "Error reading HARDWARE-info!");
    if (!connect.firmware.whole || connect.firmwareError) {
        const char *why = connect.firmwareError ? connect.firmwareError : connect.firmware.Status();
        return Failed(QStringLiteral("firmware"), why ? why : "Error reading firmware-info!");
    }
    // The size goes along because the text is a fixed array and may fill it without a closing
    // zero.
    const QString firmware = SensorText(connect.firmware.text, sizeof connect.firmware.text);
    NoteStatus(connect.firmware.Status());

    const CcdDescription &ccd = DescribeCcd(ccdtype, ccdresolution);
    QStringList description;
    for (const char *line : {ccd.line0, ccd.line1})
        if (line) description << FromCp1252(line);
    QJsonObject details{{QStringLiteral("board"), pcbtype},
                        {QStringLiteral("ccd"), ccdtype},
                        {QStringLiteral("pixels"), learnedHardware.reportedPixels},
                        {QStringLiteral("resolution"), ccdresolution},
                        {QStringLiteral("description"), QJsonArray::fromStringList(description)},
                        {QStringLiteral("firmware"), firmware}};
    // The last two texts go in through one arg() call, which fills both places in a single pass; a
    // "%6" inside the description is therefore left as it is.
    const QString summary = QStringLiteral("board %1, CCD %2 (%3 pixels, resolution %4): %5; firmware \"%6\"")
                                .arg(pcbtype)
                                .arg(ccdtype)
                                .arg(learnedHardware.reportedPixels)
                                .arg(ccdresolution)
                                .arg(description.join(QLatin1Char(' ')), firmware);
    return Done(summary, details);
}

PortOutcome Get(const CommandRequest &request, const QString &portName) {
    unsigned short words[PNUM];
    if (std::optional<PortOutcome> failed = ReadSet(request.store, words)) return *failed;
    unsigned int numbers[PNUM];
    std::copy(words, words + PNUM, numbers);
    QJsonObject details{{QStringLiteral("from"), QString::fromLatin1(StoreName(request.store)).toLower()},
                        {QStringLiteral("words"), WordsArray(words)}};
    const QString from = QString::fromLatin1(StoreName(request.store));
    if (request.output.isEmpty()) {
        // With --json the words are in the object, which shares the output.
        if (!request.json) {
            const QByteArray text = ArrayToText(numbers, PNUM, kParameterFieldWidth);
            std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
            std::fflush(stdout);
        }
        return Done(QStringLiteral("%1 set read").arg(from), details);
    }
    const QString file = OutputFileFor(request.output, portName);
    // A negative result is an error code for FileErrorText, not a count.
    const int written = ArrayToFile(file.toLocal8Bit().constData(), numbers, PNUM, kParameterFieldWidth);
    if (written < 0) {
        const std::string why = file.toStdString() + ": " + FileErrorText(written);
        return Failed(QStringLiteral("file"), why.c_str());
    }
    details.insert(QStringLiteral("file"), file);
    return Done(QStringLiteral("%1 set read into %2").arg(from, file), details);
}

PortOutcome Send(const CommandRequest &request) {
    const QString to = QString::fromLatin1(StoreName(request.store));
    // A partly written frame counts as a failure as well, and the set is then not read back.
    if (WriteParameterSet(request.store, request.words) != protocol::kFrameBytes)
        return Failed(QStringLiteral("write"), "the parameter frame could not be written whole");
    NoteStatus("Line Ok!");
    // The sensor takes the set before it answers a request; the pause only
    // spares a sensor busy writing its EEPROM a request it may miss.
    Delay(kStepPause);
    unsigned short readBack[PNUM];
    if (std::optional<PortOutcome> failed = ReadSet(request.store, readBack)) {
        // ReadSet names its step "read"; renamed here, the outcome shows that the set had been
        // written and that checking it failed.
        failed->step = QStringLiteral("read-back");
        return *failed;
    }
    QJsonObject details{{QStringLiteral("to"), to.toLower()},
                        {QStringLiteral("file"), request.setFile},
                        {QStringLiteral("words"), WordsArray(request.words)},
                        {QStringLiteral("readBack"), WordsArray(readBack)}};
    QStringList differ;
    QJsonArray differing;
    // Goes through the whole set instead of stopping at the first difference. If word 3 was sent
    // as 100 and read as 90, the text says so and 3 joins the differing list.
    for (int i = 0; i < PNUM; ++i)
        if (readBack[i] != request.words[i]) {
            differ << QStringLiteral("word %1 sent %2, read %3").arg(i).arg(request.words[i]).arg(readBack[i]);
            differing.append(i);
        }
    // Inserted even when empty, so the key is there for a set that agrees too.
    details.insert(QStringLiteral("differing"), differing);
    if (!differ.isEmpty()) {
        PortOutcome outcome = Failed(QStringLiteral("compare"),
                                     ("the " + to.toStdString() + " set read back differs: " +
                                      differ.join(QStringLiteral("; ")).toStdString())
                                         .c_str());
        // Failed leaves the details empty; added here, they let the caller show both sets beside
        // the reason.
        outcome.details = details;
        return outcome;
    }
    return Done(QStringLiteral("%1 holds the set of %2 (%3 words read back alike)").arg(to, request.setFile).arg(PNUM),
                details);
}

}  // namespace

// Makes a sensor's raw bytes fit for one printed line: "V1.2" followed by a carriage return and a
// line feed becomes "V1.2". strnlen stops at a zero or at size, whichever comes first.
QString SensorText(const char *text, std::size_t size) {
    std::string line(text, strnlen(text, size));
    // Without the cast, characters from 0x80 up would be negative where char is signed, fall below
    // 0x20 and be lost as spaces.
    for (char &c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return FromCp1252(line.c_str()).trimmed();
}

PortOutcome RunOnPort(const CommandRequest &request, const QString &portName, int number) {
    com = number;
    const int opened = OpenSensorPort(number);
    // Returns directly, since there is no open port to close yet.
    if (opened < 0) return Failed(QStringLiteral("port"), OpenErrorText(opened));
    PortOutcome outcome;
    const StepOutcome check = CheckComLine(number);
    // Asked before the result is looked at, so that Ctrl+C during the link check is reported as an
    // interrupt and not as a timeout.
    if (InterruptCame()) {
        outcome = Interrupted();
    } else if (check.result != 1) {
        outcome = Failed(QStringLiteral("link check"), check.status ? check.status : "Timeout-RS-232...");
    } else {
        NoteStatus(check.status);
        switch (request.command) {
            case Command::kInfo: outcome = Info(); break;
            case Command::kGet: outcome = Get(request, portName); break;
            case Command::kSend: outcome = Send(request); break;
            case Command::kRecord: break;  // all ports at once (record_at_once.h)
            case Command::kStats: break;  // reads a file, never a port (stats_command.h)
        }
    }
    // Success, failure and interrupt all meet here, so the port is closed once whatever the step
    // returned.
    CloseCom(number);
    LineChanged();
    return outcome;
}

}  // namespace ravor::cli
