/*
 * Turns a run frame into one line of CSV and builds the header that goes above such lines. One
 * column table gives the order to both, so a title and the values under it keep the same place.
 * The two FormatRecordLine overloads share a template and differ just in where a value is fetched:
 * from the live variables or from an array of words. Lengths follow snprintf, so a caller has to
 * compare the result with its buffer size before using the text.
 */
#include "live/record_line.h"

#include "live/gui.h"

#include <cstdio>
#include <ctime>
#include <iterator>

namespace ravor {

namespace {
constexpr RecordColumn kColumns[] = {
    {protocol::kLeftEdge, "Ledge [pixel]"},   {protocol::kRightEdge, "Redge [pixel]"},
    {protocol::kMeasuredPixels, "Mvalue [pixel]"}, {protocol::kMicrometresLow, "umValue [µm]"},
    {protocol::kRunSetpoint, "tVal [pixel]"}, {protocol::kRunTolerance, "tTol [pixel]"},
    {protocol::kEdgeCount, "edcnt [edges]"},  {protocol::kMeasureStart, "mvstart [word]"},
    {protocol::kMeasureEnd, "mvend [word]"},  {protocol::kPixelDelta, "pixdelta [word]"},
    {protocol::kAnalogMax, "anaMax [word]"},  {protocol::kAnalogMin, "anaMin [word]"},
    {protocol::kInput0, "in0 [word]"},
};
// One column less than words, because the two micrometre halves share one. Just the count is
// compared: a word listed twice in place of another still compiles.
static_assert(std::size(kColumns) == protocol::kRunFrameWords - 1, "every run-frame word has its column");
}  // namespace

std::span<const RecordColumn> RecordValueColumns() { return kColumns; }

std::uint32_t RecordColumnValue(protocol::RunFrameWord word, const std::uint16_t *words) {
    if (word == protocol::kMicrometresLow || word == protocol::kMicrometresHigh)
        return protocol::MicrometresOf(words[protocol::kMicrometresLow], words[protocol::kMicrometresHigh]);
    return words[word];
}

std::string RecordHeader() {
    std::string header = "time,seconds [s]";
    for (const RecordColumn &column : kColumns) header = header + "," + column.title;
    return header + "\n";
}

int FormatWallTime(char *out, std::size_t size) {
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    std::tm local{};
    localtime_r(&wall.tv_sec, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    // tm_gmtoff counts seconds east of UTC. The sign is printed apart from the magnitude: -12600
    // gives 210 minutes, 210 / 60 = 3 and 210 % 60 = 30, so "-03:30".
    const long offset = local.tm_gmtoff;
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    return std::snprintf(out, size, "%s.%03ld%c%02ld:%02ld", date, wall.tv_nsec / 1000000, offset < 0 ? '-' : '+',
                         minutes / 60, minutes % 60);
}

namespace {
template <typename ValueOf>
int FormatLine(char *out, std::size_t size, std::chrono::steady_clock::time_point start, ValueOf valueOf) {
    int length = FormatWallTime(out, size);
    // Past this point size - length would wrap round as an unsigned number and out + length would
    // leave the buffer. The length returned is itself the sign of failure.
    if (length < 0 || static_cast<std::size_t>(length) >= size) return length;
    // The steady clock keeps this column even when the wall clock is set during a recording.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int since = std::snprintf(out + length, size - static_cast<std::size_t>(length), ",%.3f", seconds);
    if (since < 0) return since;
    length += since;
    for (const RecordColumn &column : kColumns) {
        if (length < 0 || static_cast<std::size_t>(length) >= size) return length;
        const int n = std::snprintf(out + length, size - static_cast<std::size_t>(length), ",%u",
                                    valueOf(column.word));
        if (n < 0) return n;
        length += n;
    }
    if (length < 0 || static_cast<std::size_t>(length) >= size) return length;
    const int n = std::snprintf(out + length, size - static_cast<std::size_t>(length), "\n");
    return n < 0 ? n : length + n;
}
}  // namespace

int FormatRecordLine(char *out, std::size_t size, std::chrono::steady_clock::time_point start) {
    return FormatLine(out, size, start, [](protocol::RunFrameWord word) { return LiveValue(word); });
}

int FormatRecordLine(char *out, std::size_t size, std::chrono::steady_clock::time_point start,
                     const std::uint16_t *words) {
    return FormatLine(out, size, start,
                      [words](protocol::RunFrameWord word) -> unsigned { return RecordColumnValue(word, words); });
}

}  // namespace ravor
