/*
 * Checks a recording's text line by line and decodes it. ReadRecording walks a file from the
 * front: the first line goes to RecordHeaderProblem, each later one to ParseReadLine, which takes
 * the line end off and hands the rest to ParseRecordLine. That one uses the writer's column table,
 * so both sides agree on number and order. A failure comes back as text, to which ReadRecording
 * adds the line number. RecordedFrame keeps widened values, and its two methods narrow them again.
 */
#include "live/record_reader.h"

#include "live/line_file.h"
#include "live/record_line.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace ravor {

namespace {
// The wall-clock time as FormatRecordLine writes it: "2025-03-07T14:05:09.042+01:00".
bool IsRecordTime(std::string_view t) {
    // In this form 'd' stands for a digit and '+' for either sign; the other characters match
    // themselves. The shape is compared, not the ranges, so a month of 13 passes.
    constexpr std::string_view kForm = "dddd-dd-ddTdd:dd:dd.ddd+dd:dd";
    if (t.size() != kForm.size()) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char f = kForm[i];
        const bool ok = f == 'd' ? (t[i] >= '0' && t[i] <= '9') : f == '+' ? (t[i] == '+' || t[i] == '-') : t[i] == f;
        if (!ok) return false;
    }
    return true;
}

std::string Quoted(std::string_view field) {
    constexpr std::size_t kShown = 24;  // a garbled field may be a whole binary line
    return "\"" + std::string(field.substr(0, kShown)) + (field.size() > kShown ? "...\"" : "\"");
}

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
// getline(3)'s buffer, which it grows and reuses from line to line.
struct LineBuffer {
    char *data = nullptr;
    std::size_t capacity = 0;
    LineBuffer() = default;
    LineBuffer(const LineBuffer &) = delete;
    LineBuffer &operator=(const LineBuffer &) = delete;
    // getline allocates with malloc, so the buffer goes back through free, which does nothing on
    // null. Copying is barred above because two owners would free the same block.
    ~LineBuffer() { std::free(data); }
};
}  // namespace

RunFrameValues RecordedFrame::StatisticsValues() const {
    RunFrameValues v;
    // Each value was checked against its word's width when read.
    v.Ledge = static_cast<std::uint16_t>(words[protocol::kLeftEdge]);
    v.Redge = static_cast<std::uint16_t>(words[protocol::kRightEdge]);
    v.Mvalue = static_cast<std::uint16_t>(words[protocol::kMeasuredPixels]);
    v.umValue = words[protocol::kMicrometresLow];
    v.tVal = static_cast<std::uint16_t>(words[protocol::kRunSetpoint]);
    v.tTol = static_cast<std::uint16_t>(words[protocol::kRunTolerance]);
    return v;
}

std::array<std::uint16_t, protocol::kRunFrameWords> RecordedFrame::SentWords() const {
    std::array<std::uint16_t, protocol::kRunFrameWords> sent{};
    // Each value was checked against its word's width when read.
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint16_t>(words[i]);
    // Both micrometre entries hold the whole value, which the loop has just cut to 16 bits, so
    // these lines must come after it. 70000 is sent as 70000 & 0xFFFF = 4464 and 70000 >> 16 = 1.
    sent[protocol::kMicrometresLow] = static_cast<std::uint16_t>(words[protocol::kMicrometresLow] & 0xFFFFu);
    sent[protocol::kMicrometresHigh] = static_cast<std::uint16_t>(words[protocol::kMicrometresHigh] >> 16);
    return sent;
}

std::optional<RecordedFrame> ParseRecordLine(std::string_view line, std::string *why) {
    const auto columns = RecordValueColumns();
    const std::size_t expected = kRecordTimeColumns + columns.size();
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        // Stops one field past the expected number, which is enough to report too many. With 2 +
        // 13 = 15 columns, a garbled line full of commas yields at most 16 fields.
        if (comma == std::string_view::npos || fields.size() > expected) break;
        start = comma + 1;
    }
    if (line.empty()) {
        *why = "the line is empty";
        return std::nullopt;
    }
    if (fields.size() != expected) {
        *why = fields.size() < expected
                   ? "the line is cut: " + std::to_string(fields.size()) + " of " + std::to_string(expected) + " columns"
                   : "the line has more than " + std::to_string(expected) + " columns";
        return std::nullopt;
    }
    if (!IsRecordTime(fields[0])) {
        *why = "the time " + Quoted(fields[0]) + " is not a time as Record writes it";
        return std::nullopt;
    }
    RecordedFrame frame;
    const std::string_view seconds = fields[1];
    // The fixed format takes no exponent, so "1.5e3" stops at the "e" and fails the test that the
    // whole field was used. "inf" and "nan" do parse, hence the isfinite test.
    const auto [secondsEnd, secondsError] =
        std::from_chars(seconds.data(), seconds.data() + seconds.size(), frame.seconds, std::chars_format::fixed);
    if (seconds.empty() || secondsError != std::errc() || secondsEnd != seconds.data() + seconds.size() ||
        !std::isfinite(frame.seconds) || frame.seconds < 0) {
        *why = "the seconds " + Quoted(seconds) + " are not a number of seconds";
        return std::nullopt;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string_view field = fields[kRecordTimeColumns + i];
        const protocol::RunFrameWord word = columns[i].word;
        const bool micrometres = word == protocol::kMicrometresLow || word == protocol::kMicrometresHigh;
        const std::uint64_t most = micrometres ? std::numeric_limits<std::uint32_t>::max() : 0xFFFFu;
        // Wider than either limit, so that a number slightly too large is still read and can be
        // reported as such.
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        const bool whole = !field.empty() && end == field.data() + field.size();
        // Two ways of being too large: more than 64 bits, which from_chars reports, or more than
        // the column's limit, such as 65536 where 65535 is the most. A minus sign is not accepted
        // for an unsigned type, so "-1" falls through to the next test.
        if (error == std::errc::result_out_of_range || (error == std::errc() && whole && value > most)) {
            *why = std::string(columns[i].title) + " is " + Quoted(field) + ", more than it holds (" +
                   std::to_string(most) + ")";
            return std::nullopt;
        }
        if (error != std::errc() || !whole) {
            *why = std::string(columns[i].title) + " is " + Quoted(field) + ", not a whole number";
            return std::nullopt;
        }
        frame.words[word] = static_cast<std::uint32_t>(value);
        // SentWords takes the low half from one entry and the high half from the other, so the
        // single column has to fill both.
        if (micrometres) frame.words[protocol::kMicrometresLow] = frame.words[protocol::kMicrometresHigh] =
                             static_cast<std::uint32_t>(value);
    }
    return frame;
}

std::string RecordingProblem::Text(const std::string &path) const {
    return line == 0 ? path + ": " + why : path + ": line " + std::to_string(line) + ": " + why;
}

bool TakeLineEnd(std::string_view *line) {
    const bool ended = !line->empty() && line->back() == '\n';
    if (ended) line->remove_suffix(1);
    // Done whether or not a "\n" was there: "abc\r" becomes "abc" and the result is still false.
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
    return ended;
}

std::string RecordHeaderProblem(std::string_view line) {
    std::string header = RecordHeader();
    header.pop_back();  // its "\n"
    return line == header ? std::string() : "the header is not a recording's (" + header + ")";
}

std::optional<RecordedFrame> ParseReadLine(std::string_view line, std::string *why) {
    // A line without its end is refused even if every column would parse, since a cut number can
    // look whole: 1234 cut after two digits reads as 12.
    if (!TakeLineEnd(&line)) {
        *why = "the line is cut: it has no line end";
        return std::nullopt;
    }
    return ParseRecordLine(line, why);
}

std::optional<RecordingProblem> ReadRecording(const std::string &path,
                                              const std::function<void(const RecordedFrame &)> &frame) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rbe"));
    if (!file) return RecordingProblem{0, ErrorText(errno)};

    LineBuffer buffer;
    std::uint64_t number = 0;
    for (;;) {
        // getline returns -1 at the end of the file as well as on an error. ferror tells them
        // apart, and clearing errno first keeps a stale value out of the message.
        errno = 0;
        const ssize_t read = ::getline(&buffer.data, &buffer.capacity, file.get());
        if (read < 0) {
            if (std::ferror(file.get()))  // a directory fails here, before its first line
                return RecordingProblem{number == 0 ? 0 : number + 1, ErrorText(errno ? errno : EIO)};
            if (number == 0) return RecordingProblem{1, "the file is empty, not a recording"};
            return std::nullopt;
        }
        ++number;
        std::string_view line(buffer.data, static_cast<std::size_t>(read));
        if (number == 1) {
            TakeLineEnd(&line);
            if (std::string why = RecordHeaderProblem(line); !why.empty()) return RecordingProblem{1, why};
            continue;
        }
        std::string why;
        const std::optional<RecordedFrame> parsed = ParseReadLine(line, &why);
        if (!parsed) return RecordingProblem{number, why};
        // Frames are handed on as they are read, so the callback has already had all those before
        // a bad line when the problem is returned.
        frame(*parsed);
    }
}

}  // namespace ravor
