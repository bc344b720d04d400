/*
 * Reads the options of the windowed program and either fills the caller's CommandLine or yields an
 * exit code. Arguments are parsed first, then help and version are answered, then stray and
 * repeated arguments are refused, and only then are the port and the trace acted on. Errors leave
 * through Fail, which prints one line and supplies the exit code.
 */
#include "shell/command_line.h"

#include "link/trace_names.h"
#include "platform/port_table.h"
#include "platform/port_trace.h"
#include "platform/rs232.h"
#include "program_info.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>

namespace ravor {

namespace {
const QString kProgram = QString::fromLatin1(program_info::kName);

int Fail(const QString &message) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(kProgram), qPrintable(message));
    return kExitBadArguments;
}

// QCommandLineParser names the program only through an application object,
// which does not exist yet: its usage line is written here.
QString HelpText(const QCommandLineParser &parser) {
    const QString text = parser.helpText();
    // Qt's own usage line is cut off up to the first newline and replaced. If there were no
    // newline, indexOf would give -1 and mid(0) would keep the whole text. One arg() call fills
    // all three %1 markers.
    return QStringLiteral("Usage: %1 [options]\n       %1 info|get|send|record [options]   (a command without "
                          "the window: %1 COMMAND --help)\n")
               .arg(kProgram) +
           text.mid(text.indexOf(QLatin1Char('\n')) + 1);
}

}  // namespace

std::optional<int> ReadCommandLine(int argc, const char *const *argv, CommandLine *options) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sets up and monitors VIVOZI CCD line-sensors over RS-232."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the program's version."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Open port <n> at start instead of port 1: a number as the "
                                                 "COM-port selector numbers them (1 to %1), a device path, or a "
                                                 "remote port (socket://HOST:PORT, tcp://HOST:PORT, "
                                                 "rfc2217://HOST:PORT).")
                                      .arg(kComMaxPort),
                                  QStringLiteral("n"));
    const QCommandLineOption trace(QStringLiteral("trace"),
                                   QStringLiteral("Write every frame sent and received to <file>, one line "
                                                  "each, with the time since the start."),
                                   QStringLiteral("file"));
    parser.addOptions({help, version, port, trace});

    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    // The parser takes the first entry as the program name, so an empty argv gets one put in.
    if (arguments.isEmpty()) arguments << kProgram;
    // parse() only reports an error, whereas process() would print it and end the program itself.
    if (!parser.parse(arguments)) return Fail(parser.errorText());
    // Help comes before version and before the checks below, so "--help extra" still prints the
    // help and returns 0; an unknown option has already failed above.
    if (parser.isSet(help)) {
        std::fputs(qPrintable(HelpText(parser)), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", program_info::kName, program_info::kVersion);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return Fail(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().constFirst()));
    // value() returns only the last value given, so a repeated option would silently drop the
    // earlier ones.
    for (const QCommandLineOption &once : {port, trace})
        if (parser.values(once).size() > 1)
            return Fail(QStringLiteral("--%1 given more than once").arg(once.names().constFirst()));

    if (parser.isSet(port)) {
        QString why;
        const int n = PortNumberForName(parser.value(port), &why);
        // 0 is the failure value, with the reason in why. The last two texts go into a single
        // arg() call, so that a "%3" typed by the user is not itself replaced.
        if (n == 0)
            return Fail(QStringLiteral("--port needs a port number from 1 to %1, a device path or a remote port, "
                                       "not '%2' (%3)")
                            .arg(kComMaxPort)
                            .arg(parser.value(port), why));
        options->port = n;
    }
    // The trace starts last, so a command line refused above starts none. When it fails, *options
    // is already partly filled and only the exit code counts.
    if (parser.isSet(trace)) {
        options->tracePath = parser.value(trace);
        QString error;
        if (!StartPortTrace(options->tracePath, &error, DescribeTracedBlock))
            return Fail(QStringLiteral("cannot create trace file '%1': %2").arg(options->tracePath, error));
    }
    return std::nullopt;
}

}  // namespace ravor
