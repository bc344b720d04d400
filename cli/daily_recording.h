// A sensor's recording in the Record format, one file a day: the run frames
// of a day go to FOLDER/NAME-YYYY-MM-DD.csv (the date of each line's own
// time), each line whole (LineFile). A file of that day already there is
// continued.
#pragma once

#include "live/line_file.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace ravor::cli {

class DailyRecording {
public:
    DailyRecording(std::string folder, std::string name, std::chrono::steady_clock::time_point start)
        : folder_(std::move(folder)), name_(std::move(name)), start_(start) {}

    // Appends the line of one run frame's data words; "" or why not (the
    // file could not be opened or written).
    std::string Append(const std::uint16_t *words);
    void Close() { file_.close(); }
    const std::string &Path() const { return path_; }

private:
    std::string folder_, name_;
    std::chrono::steady_clock::time_point start_;
    std::string day_;   // YYYY-MM-DD of the open file
    std::string path_;
    LineFile file_;
};

}  // namespace ravor::cli
