/*
 * Reads and checks the monitor's command line before a port is opened. Options are parsed as a
 * whole, then taken in turn: ports, names, interval, recording folder and broker. The first
 * mistake ends the reading through Fail, with one line on stderr and the exit code for bad
 * arguments; an empty result means the monitor goes on. Names are made fit for files and topics
 * before they are compared, because that form is the one used later. On failure the request may be
 * partly filled, so callers must look at the result first.
 */
#include "cli/monitor_request.h"

#include "cli/command_request.h"
#include "cli/exit_codes.h"
#include "platform/port_name.h"
#include "program_info.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cmath>
#include <cstdio>

namespace ravor::cli {

namespace {
constexpr double kLongestInterval = 3600.0;
const QString kProgram = QString::fromLatin1(program_info::kName);

// Returns the code so that a check can print and leave in one statement; the int turns into the
// optional that ReadMonitorRequest returns.
int Fail(const QString &message) {
    std::fprintf(stderr, "%s monitor: %s\n", qPrintable(kProgram), qPrintable(message));
    return kExitBadArguments;
}

// Empty items are kept: "a,,b" gives three, the middle one empty, which the callers refuse by
// name. Dropping them would shift the names against the ports.
QStringList ListOf(const QString &value) {
    QStringList items = value.split(QLatin1Char(','));
    for (QString &item : items) item = item.trimmed();
    return items;
}

// Creates a real file, because permission bits alone do not tell of a read-only file system.
// QTemporaryFile removes the file when probe goes out of scope.
bool CanWriteIn(const QString &dir) {
    if (!QFileInfo(dir).isDir()) return false;
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".ravor-monitor-XXXXXX")));
    return probe.open();
}
}  // namespace

QString SafeSensorName(const QString &name) {
    QString safe = FileSafeName(name);
    // "." and ".." would name a folder, not a file.
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String("..")) safe.replace(QLatin1Char('.'), QLatin1Char('_'));
    return safe.isEmpty() ? QStringLiteral("_") : safe;
}

QString SensorNameForPort(const QString &port) {
    // A remote name that does not parse falls through and is treated like a device path below.
    if (IsRemotePortName(port)) {
        RemotePortAddress address;
        if (ParseRemotePortName(port, &address)) return SafeSensorName(address.host + '-' + QString::number(address.port));
    }
    // "3" is a number and stays as typed, while "/dev/ttyUSB0" is cut down to "ttyUSB0".
    bool number = false;
    port.toInt(&number);
    return SafeSensorName(number ? port : QFileInfo(port).fileName());
}

std::optional<int> ReadMonitorRequest(int argc, const char *const *argv, MonitorRequest *request) {
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("The ports to watch, all at once (LIST)."),
                                  QStringLiteral("LIST"));
    const QCommandLineOption names(QStringLiteral("names"),
                                   QStringLiteral("The sensors' names, one a port, in the order of LIST."),
                                   QStringLiteral("a,b,..."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("One JSON line a sensor each interval, also on a terminal."));
    const QCommandLineOption interval(QStringLiteral("interval"),
                                      QStringLiteral("Seconds between two reports (default 1)."), QStringLiteral("S"));
    const QCommandLineOption csv(QStringLiteral("csv"),
                                 QStringLiteral("Record every run frame into DIR/NAME-DATE.csv, a new file each day."),
                                 QStringLiteral("DIR"));
    const QCommandLineOption publish(QStringLiteral("publish"),
                                     QStringLiteral("Publish each sensor to the broker under PREFIX/NAME/ (mqtts: TLS)."),
                                     QStringLiteral("mqtt://HOST[:PORT]/PREFIX"));
    const QCommandLineOption frames(QStringLiteral("frames"), QStringLiteral("Publish every run frame as well."));
    const QCommandLineOption user(QStringLiteral("mqtt-user"), QStringLiteral("The broker's user name."),
                                  QStringLiteral("USER"));
    const QCommandLineOption passwordFile(
        QStringLiteral("mqtt-password-file"),
        QStringLiteral("The password, the file's first line (else $%1).").arg(QLatin1String(kPasswordVariable)),
        QStringLiteral("FILE"));
    const QCommandLineOption caFile(QStringLiteral("mqtt-cafile"),
                                    QStringLiteral("The certificate authority the broker's certificate is checked "
                                                   "against (mqtts; else the system's)."),
                                    QStringLiteral("FILE"));
    const QList<QCommandLineOption> options{help, port, names, json, interval, csv, publish, frames, user,
                                            passwordFile, caFile};
    parser.addOptions(options);
    QStringList arguments{kProgram};
    // Starts at 2, past the program and the word "monitor"; parse() expects a program name first,
    // which kProgram supplies. The password check comes before parse(), so its message appears in
    // place of the parser's own for an unknown option.
    for (int i = 2; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
        // Refused by name, and never repeated: ps shows the command line.
        if (arguments.last() == QLatin1String("--mqtt-password") || arguments.last().startsWith(QLatin1String("--mqtt-password=")))
            return Fail(QStringLiteral("a password is never taken on the command line: give --mqtt-password-file "
                                       "FILE or $%1").arg(QLatin1String(kPasswordVariable)));
    }
    // parse() reports a mistake and returns, where process() would print its own message and end
    // the program.
    if (!parser.parse(arguments)) return Fail(parser.errorText());
    if (parser.isSet(help)) {
        // The parser's help begins with a usage line of its own; the text after its first line
        // break follows the usage written here.
        const QString text = parser.helpText();
        std::fprintf(stdout,
                     "Usage: %s monitor --port LIST [--names a,b,...] [--json] [--interval S] [--csv DIR]\n"
                     "                    [--publish mqtt://HOST[:PORT]/PREFIX [--frames] [--mqtt-user USER]\n"
                     "                     [--mqtt-password-file FILE] [--mqtt-cafile FILE]]\n"
                     "Watches every sensor of LIST at once until Ctrl+C or SIGTERM: each port is opened and\n"
                     "learned as the window learns a sensor, then run frames come at the line's pace. A port\n"
                     "that fails or drops is tried again after 1 s, doubling up to 30 s. On a terminal a table\n"
                     "is redrawn each interval; otherwise (or with --json) one JSON line a sensor.\n"
                     "With --publish each sensor's status, info and statistics (and with --frames its run\n"
                     "frames) go to the broker under PREFIX/NAME/.\n"
                     "Exit status: 0 ended by Ctrl+C or SIGTERM, 2 bad command line.\n%s",
                     program_info::kName, qPrintable(text.mid(text.indexOf(QLatin1Char('\n')) + 1)));
        return kExitDone;
    }
    // values() holds one entry for each time a value was given, so two --interval options yield
    // two. The last of an option's names is its long one, as "help" is after "h".
    for (const QCommandLineOption &option : options)
        if (parser.values(option).size() > 1)
            return Fail(QStringLiteral("--%1 given more than once").arg(option.names().constLast()));
    if (!parser.positionalArguments().isEmpty())
        return Fail(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().constFirst()));
    if (!parser.isSet(port)) return Fail(QStringLiteral("needs --port LIST"));

    request->ports = ListOf(parser.value(port));
    for (int i = 0; i < request->ports.size(); ++i) {
        if (request->ports[i].isEmpty()) return Fail(QStringLiteral("--port names an empty port"));
        // Compared with the earlier ports by SamePortName, not as plain text. RunMonitor compares
        // once more by number, when the names have been resolved.
        for (int j = 0; j < i; ++j)
            if (SamePortName(request->ports[i], request->ports[j]))
                return Fail(QStringLiteral("port '%1' is given twice").arg(request->ports[i]));
    }
    if (parser.isSet(names)) {
        const QStringList given = ListOf(parser.value(names));
        // Names belong to ports by position, so the counts must agree.
        if (given.size() != request->ports.size())
            return Fail(QStringLiteral("--names gives %1 names for %2 ports").arg(given.size()).arg(request->ports.size()));
        for (const QString &name : given) {
            if (name.isEmpty()) return Fail(QStringLiteral("--names gives an empty name"));
            request->names << SafeSensorName(name);
        }
    } else {
        for (const QString &p : request->ports) request->names << SensorNameForPort(p);
    }
    // indexOf finds the first equal name: for a, b, a the third gives 0, not 2, and is refused.
    // The check follows the cleaning because different names can become alike, as "a b" and "a/b"
    // both turn into "a_b"; the two sensors would then share a file and a topic.
    for (int i = 0; i < request->names.size(); ++i)
        if (request->names.indexOf(request->names[i]) != i)
            return Fail(QStringLiteral("two sensors are named '%1' (give --names)").arg(request->names[i]));

    request->json = parser.isSet(json);
    if (parser.isSet(interval)) {
        bool number = false;
        const double s = parser.value(interval).toDouble(&number);
        if (!number || !std::isfinite(s) || s < 0.1 || s > kLongestInterval)
            return Fail(QStringLiteral("--interval needs seconds from 0.1 to %1").arg(kLongestInterval));
        request->interval = s;
    }
    if (parser.isSet(csv)) {
        request->csvDir = parser.value(csv);
        // Tried now, so that a wrong folder ends the program at once and not at the first frame.
        if (!CanWriteIn(request->csvDir))
            return Fail(QStringLiteral("--csv folder '%1' cannot be written").arg(request->csvDir));
    }
    if (!parser.isSet(publish)) {
        // These options would do nothing without a broker, so they are refused instead of being
        // silently ignored.
        for (const QCommandLineOption &option : {frames, user, passwordFile, caFile})
            if (parser.isSet(option)) return Fail(QStringLiteral("--%1 needs --publish").arg(option.names().constLast()));
        return std::nullopt;
    }
    // Filled aside and handed over at the end, so request->publish is set after its checks have
    // passed.
    PublishRequest out;
    if (const QString why = ReadBrokerUrl(parser.value(publish), &out); !why.isEmpty()) return Fail(why);
    out.frames = parser.isSet(frames);
    out.broker.user = parser.value(user);
    // "--mqtt-user=" counts as set but carries no name.
    if (parser.isSet(user) && out.broker.user.isEmpty()) return Fail(QStringLiteral("--mqtt-user is empty"));
    if (parser.isSet(passwordFile)) {
        if (!parser.isSet(user)) return Fail(QStringLiteral("--mqtt-password-file needs --mqtt-user"));
        QString why;
        out.broker.password = ReadPasswordFile(parser.value(passwordFile), &why);
        if (!why.isEmpty()) return Fail(why);
    } else if (parser.isSet(user)) {
        out.broker.password = qgetenv(kPasswordVariable);
    }
    if (parser.isSet(caFile)) {
        if (!out.broker.tls) return Fail(QStringLiteral("--mqtt-cafile needs mqtts://"));
        out.broker.caFile = parser.value(caFile);
        // A folder can be readable as well, so being a file is tested separately.
        if (!QFileInfo(out.broker.caFile).isReadable() || !QFileInfo(out.broker.caFile).isFile())
            return Fail(QStringLiteral("--mqtt-cafile '%1' cannot be read").arg(out.broker.caFile));
    }
    request->publish = out;
    return std::nullopt;
}

}  // namespace ravor::cli
