/*
 * Supplies the program's clock, a blocking wait and folder paths. Timer, SetTimerSource and
 * TimerIsSteady share one replaceable source, which SteadyTimer bypasses. The path functions
 * convert Qt paths to native separators and the local 8-bit encoding before filling the caller's
 * buffer.
 */
#include "platform/utility.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {
std::function<double()> &TimerSource() {
    static std::function<double()> source;
    return source;
}

}  // namespace

double SteadyTimer() {
    // The origin is taken at the first call, so only the difference between two readings means
    // anything.
    static const auto origin = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count();
}

double Timer() {
    auto &source = TimerSource();
    return source ? source() : SteadyTimer();
}

void SetTimerSource(std::function<double()> source) { TimerSource() = std::move(source); }

bool TimerIsSteady() { return !TimerSource(); }

void Delay(double seconds) {
    if (!(seconds > 0.0)) return;  // also refuses NaN
    // The cap also keeps infinity away from sleep_for; 7200 waits 3600 seconds.
    if (seconds > 3600.0) seconds = 3600.0;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

int GetProjectDir(char *dir, std::size_t size) {
    if (!dir || size == 0) return -1;
    const QByteArray path = QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toLocal8Bit();
    // One byte stays free for the terminator: with size 8, a 12-byte path gives 7 bytes and a
    // zero.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(path.size()), size - 1);
    std::memcpy(dir, path.constData(), n);
    dir[n] = '\0';
    return 0;
}

namespace {
int CopyPath(const QString &folder, char *dir, std::size_t size) {
    const QByteArray path = QDir::toNativeSeparators(folder).toLocal8Bit();
    // The terminator needs a byte too, so a 7-byte path fits only from size 8 on.
    if (!dir || static_cast<std::size_t>(path.size()) >= size) return -1;
    std::memcpy(dir, path.constData(), static_cast<std::size_t>(path.size()) + 1);
    return 0;
}

bool CanCreateFileIn(const QString &folder) {
    // QDir takes an empty path as the current directory, which must not be probed instead.
    if (folder.isEmpty()) return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".ravor-write-probe-XXXXXX")));
    return probe.open();  // removed again as it goes
}
}  // namespace

int GetHomeDir(char *dir, std::size_t size) { return CopyPath(QDir::homePath(), dir, size); }

int GetWritableFileDir(const char *programDir, char *dir, std::size_t size) {
    const QString program = QString::fromLocal8Bit(programDir ? programDir : "");
    if (CanCreateFileIn(program)) return CopyPath(program, dir, size);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return CopyPath(documents.isEmpty() ? QDir::homePath() : documents, dir, size);
}
