// The Record CSV file: its header and one line a run frame, with the wall
// time, the seconds since the recording began and the live variables. The
// file is UTF-8.
#pragma once

#include "link/protocol.h"

#include <chrono>
#include <cstdint>
#include <cstddef>
#include <span>
#include <string>

namespace ravor {

// The columns after the time and the seconds: one a live value in the order
// of the run frame's words (the micrometre value, words 3 and 4, in one),
// each titled with its unit; a word the sensor gives no unit is written as
// it came ([word]).
struct RecordColumn {
    protocol::RunFrameWord word;
    const char *title;
};
std::span<const RecordColumn> RecordValueColumns();
// The time and the seconds come first.
constexpr std::size_t kRecordTimeColumns = 2;

// A column's value in a run frame's data words as they came: the word, or
// for either micrometre word the micrometre value of both.
std::uint32_t RecordColumnValue(protocol::RunFrameWord word, const std::uint16_t *words);

// The wall-clock time as a recording's lines carry it (ISO 8601, local,
// with milliseconds and offset) into out; the length, as snprintf gives it.
int FormatWallTime(char *out, std::size_t size);

// The header line, "\n" included.
std::string RecordHeader();

// The line of the run frame last copied into the live variables, into out
// (zero-terminated): wall-clock time (ISO 8601, local, with milliseconds and
// offset), seconds since `start`, then the live variables. Returns the
// length, "\n" included; negative, or size or more, when it did not fit.
int FormatRecordLine(char *out, std::size_t size, std::chrono::steady_clock::time_point start);
// The same for a run frame's data words as they came (words[0..15]), for a
// reader that keeps them apart from the live variables.
int FormatRecordLine(char *out, std::size_t size, std::chrono::steady_clock::time_point start,
                     const std::uint16_t *words);

// Longer than any line FormatRecordLine writes (the widest has under 130
// characters).
constexpr std::size_t kRecordLineMax = 256;

}  // namespace ravor
