// The seekable recording reader over any file content: it takes the file
// only under a recording's header; it counts the lines after it as a plain
// split does; each line reads as the line parser reads it alone (a line
// longer than any of a recording's is garbled); and a seek to any line,
// through an index kept small here so that its stride grows, reads that
// line again.
#include "fuzz/fuzz_check.h"
#include "live/recording_file.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

using namespace ravor;

namespace {

struct Expected {
    bool frame = false;
    RecordedFrame values;
};

bool Same(const RecordedFrame &a, const RecordedFrame &b) { return a.seconds == b.seconds && a.words == b.words; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;  // fmemopen wants a buffer
    std::string text(reinterpret_cast<const char *>(data), size);
    std::FILE *memory = fmemopen(text.data(), text.size(), "rb");
    FUZZ_CHECK(memory);
    RecordingFile file(4);
    const std::optional<RecordingProblem> problem = file.Open(memory);

    // The lines as a plain split gives them, each with its "\n".
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t newline = text.find('\n', start);
        const std::size_t end = newline == std::string::npos ? text.size() : newline + 1;
        lines.emplace_back(text.data() + start, end - start);
        start = end;
    }
    std::string_view header = lines[0];
    TakeLineEnd(&header);
    const bool headerOk = lines[0].size() <= kRecordLineMax && RecordHeaderProblem(header).empty();
    FUZZ_CHECK(headerOk == !problem);
    if (problem) {
        FUZZ_CHECK(problem->line == 1 && !problem->why.empty() && !file.IsOpen());
        return 0;
    }
    FUZZ_CHECK(file.Frames() == lines.size() - 1);
    FUZZ_CHECK(file.IndexEntries() <= 4);

    std::vector<Expected> expected;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        Expected e;
        std::string why;
        if (lines[k].size() <= kRecordLineMax) {
            const std::optional<RecordedFrame> parsed = ParseReadLine(lines[k], &why);
            e.frame = parsed.has_value();
            if (parsed) e.values = *parsed;
        }
        expected.push_back(e);
    }

    RecordedFrame frame;
    RecordingProblem bad;
    for (std::uint64_t k = 0; k < expected.size(); ++k) {
        FUZZ_CHECK(file.Position() == k);
        const RecordingFile::Outcome outcome = file.Read(&frame, &bad);
        FUZZ_CHECK((outcome == RecordingFile::Outcome::kFrame) == expected[k].frame);
        if (expected[k].frame) FUZZ_CHECK(Same(frame, expected[k].values));
        else FUZZ_CHECK(outcome == RecordingFile::Outcome::kBadLine && bad.line == k + 2 && !bad.why.empty());
    }
    FUZZ_CHECK(file.Read(&frame, &bad) == RecordingFile::Outcome::kEnd);

    // Seeks backwards from the end, each line read again.
    for (std::uint64_t k = expected.size(); k-- > 0;) {
        file.Seek(k);
        FUZZ_CHECK(file.Position() == k);
        const RecordingFile::Outcome outcome = file.Read(&frame, &bad);
        FUZZ_CHECK((outcome == RecordingFile::Outcome::kFrame) == expected[k].frame);
        if (expected[k].frame) FUZZ_CHECK(Same(frame, expected[k].values));
        else FUZZ_CHECK(bad.line == k + 2);
    }
    file.Seek(file.Frames() + 5);
    FUZZ_CHECK(file.Read(&frame, &bad) == RecordingFile::Outcome::kEnd);
    return 0;
}
