// Reading a Record CSV back (record_line.h writes it): the header, then
// each line's seconds and live values, every field checked, so that a file
// that is not a recording, or a line cut or garbled, is named by its line.
#pragma once

#include "link/protocol.h"
#include "live/statistics.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ravor {

struct RecordedFrame {
    double seconds = 0;  // since its recording began
    // By run-frame word; the micrometre value stands at both of its words.
    std::array<std::uint32_t, protocol::kRunFrameWords> words{};

    RunFrameValues StatisticsValues() const;
    // The run frame's data words as the sensor sent them: the micrometre
    // value split into its low and high halves again.
    std::array<std::uint16_t, protocol::kRunFrameWords> SentWords() const;
};

// One line after the header, without its line end. Returns nothing, with
// why in *why, when it is not a line of a recording.
std::optional<RecordedFrame> ParseRecordLine(std::string_view line, std::string *why);

// Takes a line's "\n" off, and a "\r" before it (a copy that went through
// Windows). False when it had no "\n": the file ended inside the line.
bool TakeLineEnd(std::string_view *line);
// Why a file's first line (its line end taken off) is not a recording's
// header; "" when it is.
std::string RecordHeaderProblem(std::string_view line);
// Why a line after the header, as read, is not a recording's; nothing
// when it is.
std::optional<RecordedFrame> ParseReadLine(std::string_view line, std::string *why);

// Where a file stopped being a recording: the line (1 is the header; 0 when
// the file could not be read at all) and why.
struct RecordingProblem {
    std::uint64_t line = 0;
    std::string why;
    std::string Text(const std::string &path) const;  // "path: line 7: why"
};

// Reads the recording at path line by line (a day of frames never sits in
// memory whole), handing each frame on; stops at the first line that is
// not a recording's. Nothing when every line was read.
std::optional<RecordingProblem> ReadRecording(const std::string &path,
                                              const std::function<void(const RecordedFrame &)> &frame);

}  // namespace ravor
