/*
 * Turns the command line into an Options record, or into one error text that says what was wrong.
 * ParseOptions looks up each option that takes a value in a table of setters, and the small
 * parsers above it check the text and return false to refuse it. Rules that link several options
 * wait until the loop has ended, because options may come in any order. The first failure stops
 * the parsing and fields set before it keep their values, so the record counts only after kRun.
 */
#include "sim/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include "link/protocol.h"
#include "sim/sensor_numbering.h"

namespace sim {

namespace {

// The text and its terminating zero fill the firmware answer at most.
constexpr std::size_t kMaxFirmwareText = protocol::kFirmwareBytes - 1;

// Takes the text only as one whole number: strtol alone would skip a leading space, accept a plus
// sign and stop quietly at the first foreign character, so 12x would read as 12. The out value is
// written only on success, and both limits are allowed values.
bool ParseLong(const std::string &text, long min, long max, long &out, int base = 10) {
    if (text.empty() || text[0] == ' ' || text[0] == '+') return false;
    // strtol reports an overflow through errno and leaves it alone on success, so an older error
    // has to be cleared first.
    errno = 0;
    char *end = nullptr;
    const long v = std::strtol(text.c_str(), &end, base);
    if (errno != 0 || end == text.c_str() || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

bool ParseDouble(const std::string &text, double min, double max, double &out) {
    if (text.empty() || text[0] == ' ') return false;
    errno = 0;
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod also reads inf and nan; a nan would pass both range tests, since each comparison with
    // it is false, so isfinite has to refuse it.
    if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(v) || v < min ||
        v > max)
        return false;
    out = v;
    return true;
}

// Reads all, or codes parted by commas: 5,10 adds 5 and then 10. An empty item, as in 5,,10 or
// after a trailing comma, fails in ParseLong and with it the whole list. The codes join those
// already there, so a second --mute adds to the first.
bool ParseMuteList(const std::string &text, Options &o) {
    if (text == "all") {
        o.muteAll = true;
        return true;
    }
    std::size_t at = 0;
    while (true) {
        const std::size_t comma = text.find(',', at);
        const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        long code = 0;
        if (!ParseLong(item, 0, 65535, code)) return false;
        o.mute.insert(static_cast<unsigned>(code));
        if (comma == std::string::npos) return true;
        at = comma + 1;
    }
}

// Reads N:MS, so 16:50 means pieces of 16 bytes with 50 ms between them. The text splits at the
// first colon, and a second one fails as part of the milliseconds.
bool ParseSplit(const std::string &text, Options &o) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    long bytes = 0, ms = 0;
    // Both halves are read into locals first, so a bad second half leaves neither field changed.
    if (!ParseLong(text.substr(0, colon), 1, 1024, bytes) ||
        !ParseLong(text.substr(colon + 1), 0, 10000, ms))
        return false;
    o.splitBytes = static_cast<int>(bytes);
    o.splitGapMs = static_cast<int>(ms);
    return true;
}

// Reads a hexadecimal word with or without 0x in front, so 55AA and 0x55AA give the same value.
// The size test keeps a bare 0x from being cut to nothing; it fails in ParseLong instead, at the
// x.
bool ParseHex16(std::string text, int &out) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text = text.substr(2);
    // ParseLong's lower limit refuses negative numbers but not -0, which reads as 0, so the sign
    // is refused here.
    if (text.empty() || text[0] == '-') return false;
    long v = 0;
    if (!ParseLong(text, 0, 0xFFFF, v, 16)) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

// Arguments are taken from left to right and the first that ends the parsing decides: --help
// before a bad option gives kHelp, after it kError. With kHelp the rules across options are not
// checked.
ParseOutcome ParseOptions(int argc, const char *const *argv, Options &o, std::string &error) {
    // The default position is half the pixel count, which is known only after the loop, so the
    // loop notes whether a position was given.
    bool positionGiven = false;
    // Each option that takes a value: its parser, and what the value must be.
    using Setter = std::function<bool(const std::string &)>;
    struct ValueOption {
        Setter set;
        const char *expects;
    };
    // Makes a setter that writes straight into a field of o, which it holds by reference; the
    // table is local, so no setter outlives the call. The range is tested on the long, before the
    // cast to the field's own type.
    auto intInto = [](auto &field, long min, long max) {
        return [&field, min, max](const std::string &v) {
            long n = 0;
            if (!ParseLong(v, min, max, n)) return false;
            field = static_cast<std::remove_reference_t<decltype(field)>>(n);
            return true;
        };
    };
    auto doubleInto = [](double &field, double min, double max) {
        return [&field, min, max](const std::string &v) { return ParseDouble(v, min, max, field); };
    };
    // The limits stand in the setters and again, typed by hand, in the texts beside them, and many
    // also in HelpText, so a changed limit has to be changed in each place. An option given twice
    // keeps the later value, except --mute, which gathers codes.
    const std::map<std::string, ValueOption> valued = {
        {"--sensors", {intInto(o.sensors, 1, kMaxSensors), "a count from 1 to 1000"}},
        {"--link", {[&o](const std::string &v) { o.linkPath = v; return !v.empty(); }, "a path"}},
        {"--pixels", {intInto(o.model.pixels, 16, 8192), "a pixel count from 16 to 8192"}},
        {"--diameter", {doubleInto(o.model.diameter, 0, 20000), "pixels from 0 to 20000"}},
        {"--position", {[&o, &positionGiven](const std::string &v) {
                            positionGiven = true;
                            // 20000 is only a first limit: the pixel count may still change with a
                            // later --pixels, so the real upper limit is tested after the loop.
                            return ParseDouble(v, 0, 20000, o.model.position);
                        }, "a pixel position from 0 to the pixel count"}},
        {"--drift", {doubleInto(o.model.drift, 0, 20000), "pixels from 0 to 20000"}},
        {"--period", {doubleInto(o.model.period, 0.1, 3600), "seconds from 0.1 to 3600"}},
        {"--noise", {doubleInto(o.model.noise, 0, 200), "levels from 0 to 200"}},
        {"--seed", {intInto(o.model.seed, 0, 4294967295L), "a number from 0 to 4294967295"}},
        {"--ccd-type", {intInto(o.ccdType, 0, 65535), "a number from 0 to 65535"}},
        {"--resolution", {intInto(o.resolution, 0, 65535), "a number from 0 to 65535"}},
        {"--board", {intInto(o.board, 0, 65535), "a number from 0 to 65535"}},
        {"--firmware", {[&o](const std::string &v) {
                            o.firmware = v;
                            // An empty text is allowed, unlike an empty path, and can be given as
                            // --firmware= with nothing after it.
                            return v.size() <= kMaxFirmwareText;
                        }, "a text of at most 71 characters"}},
        {"--eeprom", {[&o](const std::string &v) {
                          o.eepromPath = v;
                          o.eepromGiven = true;
                          return !v.empty();
                      }, "a file path"}},
        {"--mute", {[&o](const std::string &v) { return ParseMuteList(v, o); },
                    "a comma list of command codes 0 to 65535, or all"}},
        {"--echo-sync", {[&o](const std::string &v) { return ParseHex16(v, o.echoSync); },
                         "a hexadecimal word 0 to FFFF"}},
        {"--hw-command", {intInto(o.hwCommand, 0, 65535), "a number from 0 to 65535"}},
        {"--firmware-length", {intInto(o.firmwareLength, 0, 1024), "a byte count from 0 to 1024"}},
        {"--extra-bytes", {intInto(o.extraBytes, 0, 1024), "a byte count from 0 to 1024"}},
        {"--split", {[&o](const std::string &v) { return ParseSplit(v, o); },
                     "N:MS with N 1 to 1024 bytes and MS 0 to 10000 ms"}},
        {"--garbage", {intInto(o.garbage, 0, 1024), "a byte count from 0 to 1024"}},
        {"--late", {intInto(o.lateMs, 0, 10000), "milliseconds from 0 to 10000"}},
        {"--hangup-after", {intInto(o.hangupAfter, 1, 1000000000L), "a count from 1 to 1000000000"}},
        {"--hangup-cut", {intInto(o.hangupCut, 0, 2048), "a byte count from 0 to 2048"}},
        {"--replug-after", {intInto(o.replugAfterMs, 0, 60000), "milliseconds from 0 to 60000"}},
    };

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        if (arg == "--help" || arg == "-h") return ParseOutcome::kHelp;
        // The flags must match as a whole, before any split at an equals sign, so --verbose=1
        // finds no match here and ends as an unknown option.
        if (arg == "--unpaced") { o.paced = false; continue; }
        if (arg == "--keep-set") { o.keepSet = true; continue; }
        if (arg == "--verbose") { o.verbose = true; continue; }
        std::string value;
        bool inlineValue = false;
        const std::size_t eq = arg.find('=');
        // Only the first equals sign splits, so --link=/tmp/a=b gives the path /tmp/a=b. An
        // argument that does not begin with two dashes is left whole for the error text.
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            // Kept apart from the value itself, so that an empty value after the equals sign is
            // not taken for a missing one and the next argument is left alone.
            inlineValue = true;
        }
        const auto it = valued.find(arg);
        if (it == valued.end()) {
            error = "unknown option '" + arg + "' (see --help)";
            return ParseOutcome::kError;
        }
        if (!inlineValue) {
            if (i + 1 >= argc || !argv[i + 1]) {
                error = "option " + arg + " needs a value: " + it->second.expects;
                return ParseOutcome::kError;
            }
            // The next argument is the value whatever it looks like: --firmware --help makes
            // --help the text, and --position -5 reaches the parser, which refuses it by range.
            value = argv[++i];
        }
        if (!it->second.set(value)) {
            error = "bad value '" + value + "' for " + arg + ": expected " + it->second.expects;
            return ParseOutcome::kError;
        }
    }
    // A negative number means not given; 0 counts as given for both, since --hangup-cut 0 sends no
    // byte of the last answer and --replug-after 0 brings the device back without a pause.
    if ((o.hangupCut >= 0 || o.replugAfterMs >= 0) && o.hangupAfter < 0) {
        error = std::string(o.hangupCut >= 0 ? "--hangup-cut" : "--replug-after") + " needs --hangup-after";
        return ParseOutcome::kError;
    }
    if (o.replugAfterMs >= 0 && o.linkPath.empty()) {
        error = "--replug-after needs --link: the device comes back under a new name";
        return ParseOutcome::kError;
    }
    if (o.sensors > 1) {
        // Without the number mark all sensors would be given the same link name or the same EEPROM
        // file. A path that was left out passes, as both options may be missing.
        for (const auto &[option, path] : {std::pair{"--link", o.linkPath}, std::pair{"--eeprom", o.eepromPath}}) {
            if (path.empty() || HasNumberMark(path)) continue;
            error = std::string(option) + " needs %n (the sensor's number) with --sensors above 1";
            return ParseOutcome::kError;
        }
    }
    if (!positionGiven) o.model.position = o.model.pixels / 2.0;
    // A position of 1500 fails with 1024 pixels and passes with --pixels 2048, wherever that
    // stands on the command line. A position equal to the pixel count passes, and the default
    // cannot fail, being half of it.
    if (o.model.position > o.model.pixels) {
        error = "bad value for --position: beyond the " + std::to_string(o.model.pixels) + " pixels";
        return ParseOutcome::kError;
    }
    return ParseOutcome::kRun;
}

std::string HelpText() {
    // The delimiter HELP is needed: the text holds a closing parenthesis followed by a quotation
    // mark, after the word simulated, which would end a plain raw string there.
    return R"HELP(Usage: vivozi-sensor-sim [OPTION]...
A simulated VIVOZI CCD line-sensor on a pseudo-terminal. It prints the slave
device path as the first line on stdout and serves 36-byte requests
(sync 00 55) until SIGINT or SIGTERM, then exits 0 within 100 ms, cutting
short an answer on its way and leaving queued requests unanswered.
Exit codes: 0 normal end, 1 run-time failure (no pseudo-terminal, link not
made), 2 bad options.

Line:
  --sensors N          serve N sensors (1..1000) on N pseudo-terminals from one
                       process, their device paths on stdout one a line, in
                       order (default 1). Each is its own sensor: sensor 1 is
                       the one a single run serves, the others have their own
                       noise seed, drift phase and drift period (0.75 to 1.25
                       times --period), derived from --seed and their number,
                       so that a run repeats. Every other option applies to
                       each sensor. With more than one, a paced answer goes
                       out 36 bytes at a time, each write when the last of its
                       bytes would be through the line (never earlier),
                       instead of byte by byte
  --link PATH          make a symbolic link PATH to the device (an existing
                       symlink is replaced, any other file is refused); it is
                       removed on exit. %n in PATH stands for the sensor's
                       number (1..N), which it must hold when N is above 1
  --unpaced            answer at once; by default requests and answers keep
                       19200-baud line time (520.83 us a byte): a request
                       counts only 36 byte times after its first byte, and
                       every answer byte leaves at the line rate
  --verbose            log every request and answer on stderr, with the data
                       words of each request and of each answer frame sent
                       whole, and the baud rate the device is set to ("line
                       speed N baud", 0 for an unusual one) at the first
                       request and whenever it changes

Object in the beam (pixels are numbered 1..pixels):
  --pixels N           pixels of the CCD line (16..8192, default 1024)
  --diameter PIX       shadow width (default 300)
  --position PIX       shadow centre (default mid-line)
  --drift PIX          amplitude of the slow sinusoidal drift (default 100)
  --period S           period of the drift in seconds (default 10)
  --noise LEVEL        standard deviation of the video noise (default 2)
  --seed N             seed of the noise (default 1)

Hardware description (command 10) and firmware text (command 7):
  --ccd-type N         CCD type code (default 1)
  --resolution N       resolution code (default 30)
  --board N            board type (default 100); board 0 sends the firmware
                       text as 36 big-endian words, one character a word (at
                       most 36 characters), any other board as the text,
                       zero-terminated and zero-padded to 72 bytes
  --firmware TEXT      firmware text, at most 71 characters
                       (default "VIVOZI sim firmware 1.0 (simulated)")

EEPROM:
  --eeprom PATH        file of the EEPROM parameter set (default
                       $XDG_STATE_HOME/vivozi-sensor-sim/eeprom.dat, else
                       ~/.local/state/vivozi-sensor-sim/eeprom.dat); %n in
                       PATH stands for the sensor's number, which it must
                       hold when N is above 1. Without --eeprom, many sensors
                       keep their EEPROM sets in memory only. No file,
                       or a damaged one, means the factory set. RAM takes the
                       EEPROM set at start. Command 3 writes the EEPROM only;
                       RAM is unchanged until the next start.

Measurement (command 8): edges are where the video crosses the threshold
  (word 2) inside the edge window (words 6..7, cut to the line). With two or
  more crossings the first is the left and the last the right edge; with one
  it is the left edge and the right edge reads 0, and width and centre read
  0. Evaluation modes (word 5): 0 left edge, 1 right edge, 2 width, 3 centre,
  any other the width. The analog value is the measured value scaled to
  0..1023 of the pixel count; its maximum and minimum follow the run frames.

Requests that do not start 00 55 are skipped a byte at a time; a partial
request older than 200 ms is dropped; unknown command codes get no answer.
Values may also be given as --option=value.

Command 11 rule:
  Command 11 with all sixteen data words zero is the 256-sample video
  request, answered by 512 bytes (256 samples big-endian, no header). Any
  other command 11 resets the analog-output extremes (maximum back to 0,
  minimum back to 1023) and is answered by one frame carrying the RAM set.

Calibration (command 12): sub-code 1 starts calibration mode, in which run
  frames measure the width whatever the evaluation mode; 0 ends it; 2 sets
  words 1 and 2 as slope and intercept in RAM (the mode stays on). The answer
  carries the current slope and intercept words in words 0 and 1.

Faults (for testing the program):
  --keep-set           take the write frames (commands 1 and 3) without keeping
                       their words, as a write-protected sensor would
  --mute LIST          never answer these command codes (comma list, or all);
                       the command still takes effect. --mute all is a dead
                       line: the requests are taken off it, nothing answers
  --echo-sync HEX      answer the echo (command 5) with this sync word
  --hw-command N       answer the hardware request with command word N
  --firmware-length N  send N bytes (0..1024) of firmware answer instead of 72
                       (cut short, or padded with zero bytes)
  --extra-bytes N      N extra bytes (0xEE) after every answer
  --split N:MS         send every answer in pieces of N bytes, MS ms apart
  --garbage N          N garbage bytes (never 00) before every answer
  --late MS            start every answer MS ms late
  --hangup-after N     0.2 s after the Nth answer close the device like an
                       unplugged USB adapter: the device path disappears and
                       the --link symlink is removed; the simulator then
                       keeps running without a device until SIGINT or SIGTERM
  --hangup-cut BYTES   with --hangup-after: hang up in the middle of the Nth
                       answer instead, once its first BYTES bytes are out
                       (and 50 ms to take them)
  --replug-after MS    with --hangup-after and --link: MS ms after the hang-up
                       the device comes back, as the adapter plugged in
                       again: a new pseudo-terminal, the --link path pointing
                       at it; requests sent meanwhile are lost. The answers
                       are counted anew, so it hangs up again after N more

  --help               this text
)HELP";
}

}  // namespace sim
