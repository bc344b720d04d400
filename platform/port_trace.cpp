#include "platform/port_trace.h"

#include <QFile>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {
struct Trace {
    QFile file;
    std::chrono::steady_clock::time_point start;
    qint64 wholeLines = 0;  // bytes of the file up to the end of the last line written
    BlockDescriber describe = nullptr;
};

std::unique_ptr<Trace> &Current() {
    static std::unique_ptr<Trace> trace;
    return trace;
}

// Seconds since the trace began, to the microsecond: "12.345678".
std::string TraceTime(std::int64_t microseconds) {
    if (microseconds < 0) microseconds = 0;
    char time[32];
    std::snprintf(time, sizeof time, "%lld.%06lld", static_cast<long long>(microseconds / 1000000),
                  static_cast<long long>(microseconds % 1000000));
    return time;
}
}  // namespace

std::string PortTraceLine(std::int64_t microseconds, TraceDirection direction, const unsigned char *bytes, int count,
                          BlockDescriber describe) {
    if (count < 0 || !bytes) count = 0;
    char length[24];
    std::snprintf(length, sizeof length, " len %d:", count);

    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string line = TraceTime(microseconds) + (direction == TraceDirection::kSent ? " >" : " <");
    if (describe && count > 0) line += describe(bytes, count);
    line += length;
    line.reserve(line.size() + 3 * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        line += ' ';
        line += kHex[bytes[i] >> 4];
        line += kHex[bytes[i] & 0x0F];
    }
    return line;
}

bool StartPortTrace(const QString &path, QString *error, BlockDescriber describe) {
    StopPortTrace();
    auto trace = std::make_unique<Trace>();
    trace->file.setFileName(path);
    // Unbuffered: every line goes to the system at once, in one write.
    if (!trace->file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        if (error) *error = trace->file.errorString();
        return false;
    }
    trace->start = std::chrono::steady_clock::now();
    trace->describe = describe;
    Current() = std::move(trace);
    port_trace_detail::tracing = true;
    return true;
}

void StopPortTrace() {
    port_trace_detail::tracing = false;
    Current().reset();  // closes the file
}

namespace {
std::int64_t Elapsed(const Trace &trace) {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - trace.start)
        .count();
}

// Writes one line in one write.
void WriteLine(Trace &trace, std::string line) {
    line += '\n';
    const qint64 size = static_cast<qint64>(line.size());
    if (trace.file.write(line.data(), size) == size) {
        trace.wholeLines += size;
        return;
    }
    // A full disk or a vanished file: cut back to the last whole line and
    // stop, rather than leave half a line or fail on every line.
    std::fprintf(stderr, "vivozi-ravor: trace stopped: %s\n", qPrintable(trace.file.errorString()));
    trace.file.resize(trace.wholeLines);
    StopPortTrace();
}
}  // namespace

std::string TraceNoteLine(std::int64_t microseconds, const char *kind, const QString &text) {
    QString flat = text;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return TraceTime(microseconds) + ' ' + (kind ? kind : "") + ' ' + flat.toStdString();
}

void TraceNote(const char *kind, const QString &text) {
    if (Trace *trace = Current().get()) WriteLine(*trace, TraceNoteLine(Elapsed(*trace), kind, text));
}

namespace port_trace_detail {
void Write(TraceDirection direction, const char *bytes, int count) {
    Trace *trace = Current().get();
    if (!trace) return;
    WriteLine(*trace, PortTraceLine(Elapsed(*trace), direction, reinterpret_cast<const unsigned char *>(bytes), count,
                                    trace->describe));
}
}  // namespace port_trace_detail
