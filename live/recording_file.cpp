/*
 * Finds a recording's lines by frame number while holding just a thinned list of byte offsets.
 * Open checks the header, scans the rest once to count the lines and fill the index, then returns
 * to frame 0 through Seek. Read takes whatever line the file pointer stands at, so position_ and
 * the pointer must move together. When the file no longer delivers, both Read and Seek set
 * position_ to frames_, which makes the next Read answer kEnd.
 */
#include "live/recording_file.h"

#include "live/line_file.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

namespace ravor {

namespace {
constexpr std::size_t kScanBlock = 64 * 1024;
}  // namespace

// With a single entry, the halving in Note would leave none and lose the offset of frame 0.
RecordingFile::RecordingFile(std::size_t mostIndexEntries)
    : mostEntries_(mostIndexEntries < 2 ? 2 : mostIndexEntries) {}

std::optional<RecordingProblem> RecordingFile::Open(const std::string &path) {
    std::FILE *file = std::fopen(path.c_str(), "rbe");
    // A recording already open stays open when the path fails, because Close runs in the other
    // overload.
    if (!file) return RecordingProblem{0, ErrorText(errno)};
    return Open(file);
}

std::optional<RecordingProblem> RecordingFile::Open(std::FILE *file) {
    Close();
    file_ = file;
    const bool any = ReadLine();
    std::optional<RecordingProblem> problem;
    if (error_ != 0) {
        problem = RecordingProblem{0, ErrorText(error_)};  // a directory fails here
    } else if (!any) {
        problem = RecordingProblem{1, "the file is empty, not a recording"};
    } else {
        std::string_view header(line_, length_);
        TakeLineEnd(&header);
        // A header too long for line_ is held in part, so the empty string, which cannot match, is
        // passed to get the same message.
        if (std::string why = tooLong_ ? RecordHeaderProblem("") : RecordHeaderProblem(header); !why.empty())
            problem = RecordingProblem{1, why};
        else
            problem = LearnLines(static_cast<std::uint64_t>(ftello(file_)));
    }
    if (problem) Close();
    else Seek(0);
    return problem;
}

void RecordingFile::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    index_.clear();
    stride_ = 1;
    frames_ = position_ = 0;
    error_ = 0;
}

void RecordingFile::Note(std::uint64_t offset) {
    // With room for 4, frames 0 to 3 fill the index. Frame 4 then leaves the offsets of 0 and 2,
    // doubles the stride to 2 and, as 4 % 2 is 0, is added as entry 2.
    if (index_.size() == mostEntries_) {
        for (std::size_t i = 0; i < index_.size() / 2; ++i) index_[i] = index_[2 * i];
        index_.resize(index_.size() / 2);
        stride_ *= 2;
    }
    if (frames_ % stride_ == 0) index_.push_back(offset);
    ++frames_;
}

// Counts the lines from firstLine on, in blocks, noting where each starts.
std::optional<RecordingProblem> RecordingFile::LearnLines(std::uint64_t firstLine) {
    const std::unique_ptr<char[]> buffer(new char[kScanBlock]);
    char *const block = buffer.get();
    std::uint64_t offset = firstLine;
    // Kept from block to block, since a line may run across the border. A line counts once its
    // first byte is seen: a final "\n" adds no empty line, and an unfinished last line is counted.
    bool atLineStart = true;
    for (;;) {
        const std::size_t got = std::fread(block, 1, kScanBlock, file_);
        if (got == 0) break;
        for (const char *at = block, *end = block + got; at < end;) {
            if (atLineStart) Note(offset + static_cast<std::uint64_t>(at - block));
            const void *newline = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
            atLineStart = newline != nullptr;
            at = newline ? static_cast<const char *>(newline) + 1 : end;
        }
        offset += got;
    }
    if (std::ferror(file_)) return RecordingProblem{frames_ + 2, ErrorText(errno ? errno : EIO)};
    return std::nullopt;
}

bool RecordingFile::ReadLine() {
    length_ = 0;
    tooLong_ = false;
    bool any = false;
    for (;;) {
        const int c = getc_unlocked(file_);
        if (c == EOF) {
            if (std::ferror(file_)) error_ = errno ? errno : EIO;
            // An unfinished last line counts as read; ParseReadLine then refuses it for its
            // missing "\n".
            return any && error_ == 0;
        }
        any = true;
        // The rest of an overlong line is read and dropped, so the next call begins at a line
        // start.
        if (length_ < sizeof line_) line_[length_++] = static_cast<char>(c);
        else tooLong_ = true;
        if (c == '\n') return true;
    }
}

RecordingFile::Outcome RecordingFile::Read(RecordedFrame *frame, RecordingProblem *problem) {
    if (!file_ || position_ >= frames_) return Outcome::kEnd;
    const std::uint64_t line = position_ + 2;
    // Moved on before the line is judged, so a bad line is not met again by the next call.
    ++position_;
    if (!ReadLine()) {
        // The file shrank or failed since it was opened.
        *problem = {line, error_ ? ErrorText(error_) : "the file ended before this line"};
        position_ = frames_;
        return Outcome::kBadLine;
    }
    std::string why;
    const std::optional<RecordedFrame> parsed =
        tooLong_ ? std::nullopt : ParseReadLine(std::string_view(line_, length_), &why);
    if (!parsed) {
        *problem = {line, tooLong_ ? "the line is longer than any line of a recording" : why};
        return Outcome::kBadLine;
    }
    *frame = *parsed;
    return Outcome::kFrame;
}

void RecordingFile::Seek(std::uint64_t frame) {
    if (!file_) return;
    if (frame > frames_) frame = frames_;
    if (frame == frames_ || index_.empty()) {
        position_ = frames_;
        return;
    }
    // With a stride of 4, frame 10 gives entry 2 and position 8; the loop below then reads and
    // drops two lines.
    const std::size_t entry = static_cast<std::size_t>(frame / stride_);
    position_ = entry * stride_;
    if (fseeko(file_, static_cast<off_t>(index_[entry]), SEEK_SET) != 0) {
        position_ = frames_;
        return;
    }
    while (position_ < frame && ReadLine()) ++position_;
    if (position_ < frame) position_ = frames_;  // the file shrank
}

}  // namespace ravor
