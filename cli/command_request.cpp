/*
 * Turns the command line of a windowless command into a filled CommandRequest, or into an exit
 * code when the program ends here. A table of command words serves recognition, lookup and help
 * text alike. ReadCommandRequest finds the row, registers the options that command takes, lets
 * QCommandLineParser split the arguments and then checks them step by step, filling the request as
 * it goes. The first failed check prints one line and returns, so the request may be half filled
 * and counts only when no exit code comes back.
 */
#include "cli/command_request.h"

#include "cli/exit_codes.h"
#include "parameters/parameter_file_format.h"
#include "platform/file_io.h"
#include "program_info.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace ravor::cli {

namespace {
// One row for a command. The word is matched exactly, case included, while synopsis and
// description go only into the help text.
struct CommandWord {
    const char *word;
    Command command;
    const char *synopsis;
    const char *description;
    bool onPorts;  // runs on a list of ports (all but stats)
};
// A new command needs a row here and a case for its options in the switch of ReadCommandRequest.
constexpr CommandWord kCommandWords[] = {
    {"info", Command::kInfo, "info [--port LIST] [--json] [--trace FILE]",
     "Reads each sensor's hardware description and firmware text.", true},
    {"get", Command::kGet, "get --from ram|eeprom [--port LIST] [-o FILE] [--json] [--trace FILE]",
     "Reads the parameter set from the sensor's RAM or EEPROM into a parameter file (standard output "
     "without -o).", true},
    {"send", Command::kSend, "send --to ram|eeprom FILE [--port LIST] [--json] [--trace FILE]",
     "Writes the parameter set of FILE to the sensor's RAM or EEPROM, reads it back from there and "
     "compares it word by word.", true},
    {"record", Command::kRecord, "record -o FILE.csv --seconds S [--port LIST] [--json] [--trace FILE]",
     "Runs the measurement for S seconds and records every run frame into the CSV file (appended to "
     "a recording of the same columns), then prints the statistics of the frames.", true},
    {"stats", Command::kStats, "stats FILE.csv [--json]",
     "Prints the statistics of a recording written by Record or the record command: n, mean, sample "
     "standard deviation, minimum, maximum and range of the measured value and the edges, the frames "
     "out of tolerance, Cp and Cpk.", false},
};
// In milliseconds this is 1,000,000,000, below the 2,147,483,647 a 32-bit int can hold.
constexpr double kMaxSeconds = 1e6;  // over eleven days: a timer's milliseconds still fit an int

const QString kProgram = QString::fromLatin1(program_info::kName);

// Returns the exit code so that a check can print and leave in one statement. Messages go to
// stderr, which keeps stdout for results.
int Fail(const QString &message) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(kProgram), qPrintable(message));
    return kExitBadArguments;
}

// An option that was not given has an empty value, which matches neither name, so a missing and a
// misspelled store end in the same error at the caller.
std::optional<SetStore> StoreNamed(const QString &name) {
    if (name.compare(QLatin1String("ram"), Qt::CaseInsensitive) == 0) return SetStore::kRam;
    if (name.compare(QLatin1String("eeprom"), Qt::CaseInsensitive) == 0) return SetStore::kEeprom;
    return std::nullopt;
}

QString HelpText(const CommandWord &word, const QCommandLineParser &parser) {
    const QString text = parser.helpText();
    const QString about =
        word.onPorts
            ? QStringLiteral("LIST: ports separated by commas, each a port number as the COM-port selector "
                             "numbers them (1 is the first), a device path, or a remote port "
                             "(socket://HOST:PORT, tcp://HOST:PORT, rfc2217://HOST:PORT). Default: 1.\n"
                             "Exit status: 0 done on every port, 1 failed on a port, 2 bad command line, "
                             "130 interrupted.\n")
            : QStringLiteral("A figure that is not defined shows as \u2013 with the reason beside it.\n"
                             "Exit status: 0 done, 1 the file cannot be read or is not a recording (the line "
                             "is named), 2 bad command line.\n");
    // The parser's help opens with a usage line of its own; everything up to its first line break
    // is cut and the command's synopsis stands there instead. The four texts go in through one arg
    // call, so a percent sign inside one of them is not taken for a place marker.
    return QStringLiteral("Usage: %1 %2\n%3\n\n%4")
               .arg(kProgram, QString::fromLatin1(word.synopsis), QString::fromLatin1(word.description), about) +
           text.mid(text.indexOf(QLatin1Char('\n')) + 1);
}

// The set of a parameter file: its sixteen numbers, each a word.
std::optional<QString> ReadSetFile(const QString &path, unsigned short *words) {
    // Wider than a parameter word on purpose: 65536 is still seen as too large here, whereas a
    // cast to 16 bits would already have made it 0.
    unsigned int numbers[PNUM];
    const int result = FileToArray(path.toLocal8Bit().constData(), numbers, PNUM);
    if (result < 0) return QStringLiteral("%1: %2").arg(path, QString::fromLatin1(FileErrorText(result)));
    for (int i = 0; i < PNUM; ++i) {
        // A word holds 16 bits: a larger number would reach the sensor cut,
        // and the read-back could never match what the file says.
        if (numbers[i] > kParameterWordMax)
            return QStringLiteral("%1: number %2 is %3, more than a parameter word holds (%4)")
                .arg(path)
                .arg(i + 1)
                .arg(numbers[i])
                .arg(kParameterWordMax);
        // Words are stored as they pass, so after an error the ones before the bad number have
        // already been replaced.
        words[i] = static_cast<unsigned short>(numbers[i]);
    }
    // The optional carries the error text; nothing in it means the set was read.
    return std::nullopt;
}
}  // namespace

bool IsCommandWord(const char *word) {
    // Lets the caller pass argv[1] unchecked when there are no arguments, since argv ends with a
    // null pointer.
    if (!word) return false;
    for (const CommandWord &command : kCommandWords)
        if (std::strcmp(word, command.word) == 0) return true;
    return false;
}

// Replaces character by character, so the length stays: /dev/ttyUSB0 becomes _dev_ttyUSB0. The
// limit of 128 is needed because isLetterOrNumber also accepts letters outside ASCII.
QString FileSafeName(const QString &name) {
    QString safe = name;
    for (QChar &c : safe)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    return safe;
}

// Only the port name is made file-safe; the pattern keeps its directory separators. With port
// COM3, out/%p.csv becomes out/COM3.csv, and a pattern without %p comes back unchanged.
QString OutputFileFor(const QString &pattern, const QString &portName) {
    QString file = pattern;
    return file.replace(QLatin1String("%p"), FileSafeName(portName));
}

std::optional<int> ReadCommandRequest(int argc, const char *const *argv, CommandRequest *request) {
    // Once this has passed, the lookup below is sure to find a row, so word is not null when it is
    // used.
    if (argc < 2 || !IsCommandWord(argv[1])) return Fail(QStringLiteral("no command given"));
    const CommandWord *word = nullptr;
    for (const CommandWord &command : kCommandWords)
        if (std::strcmp(argv[1], command.word) == 0) word = &command;
    request->command = word->command;

    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("The ports to run on, in turn (LIST)."),
                                  QStringLiteral("LIST"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("One JSON object a port on standard output, for scripts."));
    const QCommandLineOption trace(QStringLiteral("trace"),
                                   QStringLiteral("Write every frame sent and received to <file>."),
                                   QStringLiteral("file"));
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("Where the set is read: ram or eeprom."),
                                  QStringLiteral("ram|eeprom"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("Where the set is written: ram or eeprom."),
                                QStringLiteral("ram|eeprom"));
    const QCommandLineOption output(QStringLiteral("o"),
                                    QStringLiteral("The file to write; %p in it becomes the port (needed "
                                                   "with more than one port)."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("How long to record."),
                                     QStringLiteral("S"));
    // An option of another command stays unregistered, so the parser itself refuses it as unknown,
    // for example --to with get. Code further down must therefore query an option only for
    // commands that registered it.
    QList<QCommandLineOption> options{help, json};
    if (word->onPorts) options << port << trace;
    switch (request->command) {
        case Command::kInfo: break;
        case Command::kStats: break;
        case Command::kGet: options << from << output; break;
        case Command::kSend: options << to; break;
        case Command::kRecord: options << output << seconds; break;
    }
    parser.addOptions(options);

    // The parser skips the first entry as the program name. The command word is left out, or it
    // would count as a positional argument.
    QStringList arguments{kProgram};
    for (int i = 2; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(arguments)) return Fail(parser.errorText());
    // Comes before the checks for missing files and values, so that "send --help" works without a
    // file. An unknown option still fails first, in parse.
    if (parser.isSet(help)) {
        std::fputs(qPrintable(HelpText(*word, parser)), stdout);
        return kExitDone;
    }
    // The parser's value() would quietly take the last of several values. Options without a value,
    // such as --json, have an empty list here and may be repeated.
    for (const QCommandLineOption &option : options)
        if (parser.values(option).size() > 1)
            return Fail(QStringLiteral("-%1%2 given more than once")
                            .arg(option.names().constFirst().size() > 1 ? QStringLiteral("-") : QString(),
                                 option.names().constFirst()));
    const QStringList positional = parser.positionalArguments();
    // Also the index of the first surplus argument: with "send a b" one file is wanted, and
    // position 1 names b in the error.
    const int filesWanted = request->command == Command::kSend || request->command == Command::kStats ? 1 : 0;
    if (positional.size() > filesWanted)
        return Fail(QStringLiteral("unexpected argument '%1'").arg(positional.at(filesWanted)));
    if (positional.size() < filesWanted)
        return Fail(request->command == Command::kSend ? QStringLiteral("send needs the parameter file to send")
                                                       : QStringLiteral("stats needs the recording to read"));
    // Leaves before --port and --trace are queried, which stats does not register, and clears the
    // default port.
    if (request->command == Command::kStats) {
        request->recording = positional.constFirst();
        request->ports.clear();
        request->json = parser.isSet(json);
        return std::nullopt;
    }

    if (parser.isSet(port)) {
        // Empty entries are kept by split and refused below: "1, 2" gives ports 1 and 2, while
        // "1,,2" is an error. Without --port the request keeps its default.
        request->ports = parser.value(port).split(QLatin1Char(','));
        for (QString &name : request->ports) {
            name = name.trimmed();
            if (name.isEmpty()) return Fail(QStringLiteral("--port names an empty port"));
        }
    }
    request->json = parser.isSet(json);
    request->tracePath = parser.value(trace);

    if (request->command == Command::kGet || request->command == Command::kSend) {
        const QCommandLineOption &storeOption = request->command == Command::kGet ? from : to;
        const std::optional<SetStore> store = StoreNamed(parser.value(storeOption));
        if (!store)
            return Fail(QStringLiteral("%1 needs --%2 ram or --%2 eeprom")
                            .arg(QString::fromLatin1(word->word), storeOption.names().constFirst()));
        request->store = *store;
    }
    if (request->command == Command::kRecord) {
        if (!parser.isSet(output)) return Fail(QStringLiteral("record needs -o FILE.csv"));
        bool number = false;
        const double s = parser.value(seconds).toDouble(&number);
        if (!parser.isSet(seconds) || !number || !std::isfinite(s) || s <= 0.0 || s > kMaxSeconds)
            return Fail(QStringLiteral("record needs --seconds S, a number of seconds above 0 and up to %1")
                            .arg(kMaxSeconds, 0, 'f', 0));
        request->seconds = s;
    }
    if (request->command == Command::kGet || request->command == Command::kRecord) request->output = parser.value(output);
    // Several ports must not share one output file, hence the demand for %p. The count is of list
    // entries, so "1,1" is two. For info and send the output is empty and the second check lets
    // them through.
    if (request->ports.size() > 1) {
        if (request->command == Command::kGet && request->output.isEmpty())
            return Fail(QStringLiteral("get on more than one port needs -o FILE with %p in it"));
        if (!request->output.isEmpty() && !request->output.contains(QLatin1String("%p")))
            return Fail(QStringLiteral("-o needs %p in the file name when there is more than one port"));
    }
    // Read last, so the file is opened only when the rest of the command line is good.
    if (request->command == Command::kSend) {
        request->setFile = positional.constFirst();
        if (const std::optional<QString> why = ReadSetFile(request->setFile, request->words)) return Fail(*why);
    }
    return std::nullopt;
}

}  // namespace ravor::cli
