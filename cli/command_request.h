// The program's commands, which do one job without a window and end:
//
//   vivozi-ravor info   [--port LIST] [--json]
//   vivozi-ravor get    --from ram|eeprom [--port LIST] [-o FILE] [--json]
//   vivozi-ravor send   --to ram|eeprom FILE [--port LIST] [--json]
//   vivozi-ravor record -o FILE.csv --seconds S [--port LIST] [--json]
//   vivozi-ravor stats  FILE.csv [--json]
//
// each on ports with --trace FILE as the window has it. LIST is ports separated by
// commas, each named as the user names a port anywhere (a number as the
// COM-port selector numbers them, a device path, a remote port's URL).
#pragma once

#include "link/frame.h"
#include "link/parameter_transfer.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace ravor::cli {

enum class Command { kInfo, kGet, kSend, kRecord, kStats };

struct CommandRequest {
    Command command = Command::kInfo;
    SetStore store = SetStore::kRam;  // get --from, send --to
    QString setFile;                  // send: the parameter file to send
    QString recording;                // stats: the recording to read
    unsigned short words[PNUM] = {};  // send: its words, read before any port is opened
    QString output;                   // get, record: -o, with %p for the port when several
    double seconds = 0.0;             // record: --seconds
    QStringList ports{QStringLiteral("1")};  // none for stats
    bool json = false;
    QString tracePath;
};

// True when argv[1] is one of the command words: the program then runs the
// command instead of opening its window.
bool IsCommandWord(const char *word);

// Reads the command line of a command (argv[1] is its word) into *request;
// the parameter file of send is read here too, so that a bad one ends the
// program before anything is sent. Returns the exit code when the program
// ends here: 0 after --help (printed on stdout), 2 after a one-line error on
// stderr; nothing when the command goes on.
std::optional<int> ReadCommandRequest(int argc, const char *const *argv, CommandRequest *request);

// The output file of port `portName`: %p in `pattern` replaced by the name
// with every character but letters, digits, '.' and '-' made '_' (a URL or a
// path stays one file name).
QString OutputFileFor(const QString &pattern, const QString &portName);

// A name with every character but ASCII letters, digits, '.' and '-' made '_'.
QString FileSafeName(const QString &name);

}  // namespace ravor::cli
