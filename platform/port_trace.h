// A trace of the serial line for a support engineer: every block of bytes
// that ComWrt sends and ComRd takes, one line each, in a text file, and
// beside them the notes of the program (what its user was shown):
//
//   <seconds since the trace began, 6 decimals> <direction> [cmd <command> sync 0x<sync>] len <count>: <hex bytes>
//   <seconds since the trace began, 6 decimals> <kind> <text>
//
// Direction '>' is sent, '<' received. What stands in brackets is what the
// trace's describer says of the block (the program's link names its frames
// by command word and sync word); other blocks (firmware text, video data,
// bytes dropped before a sync word) show only their length and bytes.
// Each line reaches the file in one write as it happens, so the file holds
// whole lines only and keeps every one of them when the program crashes.
#pragma once

#include <QString>

#include <cstdint>
#include <string>

enum class TraceDirection { kSent, kReceived };

// What a trace line says of a block before its length, with a leading
// space (" cmd 5 sync 0x0055"), or "" for plain bytes.
using BlockDescriber = std::string (*)(const unsigned char *bytes, int count);

// Starts a trace into path, replacing the file; the clock starts now.
// False, with the reason in *error, when the file cannot be created.
// Without a describer every block is plain bytes.
bool StartPortTrace(const QString &path, QString *error, BlockDescriber describe = nullptr);

// Ends the trace and closes its file. Harmless without a trace.
void StopPortTrace();

namespace port_trace_detail {
inline bool tracing = false;
void Write(TraceDirection direction, const char *bytes, int count);
}  // namespace port_trace_detail

// The port layer calls this for every block it sends or takes: without a
// trace it costs one test of a flag.
inline void TracePortBytes(TraceDirection direction, const char *bytes, int count) {
    if (port_trace_detail::tracing && count > 0) port_trace_detail::Write(direction, bytes, count);
}

// Writes a note of that kind (one word, such as "status") into the trace, as
// its own line; line ends in the text become spaces. Harmless without a
// trace.
void TraceNote(const char *kind, const QString &text);

// A note's trace line, without its line end (UTF-8).
std::string TraceNoteLine(std::int64_t microseconds, const char *kind, const QString &text);

// One trace line, without its line end, for a block seen `microseconds`
// after the trace began.
std::string PortTraceLine(std::int64_t microseconds, TraceDirection direction, const unsigned char *bytes, int count,
                          BlockDescriber describe = nullptr);
