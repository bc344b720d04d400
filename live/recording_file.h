// A recording opened for playing back: any of its lines by number, without
// the file ever in memory. An index keeps the byte offset of every
// stride-th line; when it is full every other entry goes and the stride
// doubles, so it never holds more than kMostIndexEntries offsets (32 KiB),
// however long the file. A day of frames (about 2.3 million lines) gets a
// stride of 1024: a seek then reads at most 1023 lines (about 130 KiB),
// which takes well under a frame's time. Lines are read into a fixed
// buffer: a line longer than any Record writes is garbled and never held
// whole.
#pragma once

#include "live/record_line.h"
#include "live/record_reader.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace ravor {

inline constexpr std::size_t kMostIndexEntries = 4096;

class RecordingFile {
public:
    // mostIndexEntries (at least 2) is smaller only in tests and the fuzzer,
    // to make the stride grow on a short file.
    explicit RecordingFile(std::size_t mostIndexEntries = kMostIndexEntries);
    ~RecordingFile() { Close(); }
    RecordingFile(const RecordingFile &) = delete;
    RecordingFile &operator=(const RecordingFile &) = delete;

    // Opens path, or takes an open file (closed by Close), checks the
    // header and learns where the lines start. A problem when it is no
    // recording: the file is closed again.
    std::optional<RecordingProblem> Open(const std::string &path);
    std::optional<RecordingProblem> Open(std::FILE *file);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

    // The lines after the header, good and bad, as the file was when opened:
    // frame k is the file's line k + 2 (the header is line 1).
    std::uint64_t Frames() const { return frames_; }
    // The frame Read reads next.
    std::uint64_t Position() const { return position_; }

    enum class Outcome { kFrame, kBadLine, kEnd };
    // Reads the frame at Position() and moves past it: kFrame with *frame,
    // kBadLine with *problem naming its line, or kEnd past the last frame.
    Outcome Read(RecordedFrame *frame, RecordingProblem *problem);
    // Makes `frame` (at most Frames()) the next to read.
    void Seek(std::uint64_t frame);

    std::size_t IndexEntries() const { return index_.size(); }
    std::uint64_t IndexStride() const { return stride_; }

private:
    // The next line into line_, its "\n" included when it fits; false at
    // the end of the file or on a read error (error_ then set).
    bool ReadLine();
    std::optional<RecordingProblem> LearnLines(std::uint64_t firstLine);
    void Note(std::uint64_t offset);

    std::size_t mostEntries_;
    std::FILE *file_ = nullptr;
    std::vector<std::uint64_t> index_;  // index_[i]: where frame i * stride_ starts
    std::uint64_t stride_ = 1;
    std::uint64_t frames_ = 0, position_ = 0;
    char line_[kRecordLineMax];
    std::size_t length_ = 0;
    bool tooLong_ = false;
    int error_ = 0;
};

}  // namespace ravor
