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
}  // namespace

std::string PortTraceLine(std::int64_t microseconds, TraceDirection direction, const unsigned char *bytes, int count,
                          BlockDescriber describe) {
    if (microseconds < 0) microseconds = 0;
    if (count < 0 || !bytes) count = 0;
    char time[48];
    std::snprintf(time, sizeof time, "%lld.%06lld %c", static_cast<long long>(microseconds / 1000000),
                  static_cast<long long>(microseconds % 1000000), direction == TraceDirection::kSent ? '>' : '<');
    char length[24];
    std::snprintf(length, sizeof length, " len %d:", count);

    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string line(time);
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

namespace port_trace_detail {
void Write(TraceDirection direction, const char *bytes, int count) {
    Trace *trace = Current().get();
    if (!trace) return;
    const auto since = std::chrono::steady_clock::now() - trace->start;
    std::string line = PortTraceLine(std::chrono::duration_cast<std::chrono::microseconds>(since).count(), direction,
                                     reinterpret_cast<const unsigned char *>(bytes), count, trace->describe);
    line += '\n';
    const qint64 size = static_cast<qint64>(line.size());
    if (trace->file.write(line.data(), size) == size) {
        trace->wholeLines += size;
        return;
    }
    // A full disk or a vanished file: cut back to the last whole line and
    // stop, rather than leave half a line or fail on every frame.
    std::fprintf(stderr, "vivozi-ravor: trace stopped: %s\n", qPrintable(trace->file.errorString()));
    trace->file.resize(trace->wholeLines);
    StopPortTrace();
}
}  // namespace port_trace_detail
