/*
 * Turns one run frame's words into a text line and appends it to the CSV file of that line's own
 * date, so a date change in the stream closes one file and opens the next.
 */
#include "cli/daily_recording.h"

#include "live/record_line.h"

namespace ravor::cli {

namespace {
constexpr std::size_t kDateLength = 10;  // YYYY-MM-DD, how each line begins
}

std::string DailyRecording::Append(const std::uint16_t *words) {
    char line[kRecordLineMax];
    const int size = FormatRecordLine(line, sizeof line, start_, words);
    if (size <= 0 || static_cast<std::size_t>(size) >= sizeof line) return "the line could not be formed";
    const std::string day(line, kDateLength);
    if (day != day_ || !file_.isOpen()) {
        file_.close();
        // Cleared before the open, so that a failed open is tried again with the next line.
        day_.clear();
        path_ = folder_ + "/" + name_ + "-" + day + ".csv";
        if (std::string why = file_.open(path_.c_str(), RecordHeader()); !why.empty()) return path_ + ": " + why;
        day_ = day;
    }
    if (const int error = file_.append(line, static_cast<std::size_t>(size)); error != 0) {
        file_.close();  // opened again, and its end checked, with the next line
        return path_ + ": " + ErrorText(error);
    }
    return {};
}

}  // namespace ravor::cli
