// A text file that grows by whole lines only: each line goes to the OS in
// one write on an append-only descriptor, so a crash of the program loses
// at most the line being formed, and a write that fails part-way (disk
// full, size limit) is cut back to the last whole line.
#pragma once

#include <cstddef>
#include <string>

namespace ravor {

class LineFile {
public:
    LineFile() = default;
    ~LineFile() { close(); }
    LineFile(const LineFile &) = delete;
    LineFile &operator=(const LineFile &) = delete;

    // Opens path for appending, creating it if need be. An empty file gets
    // `header` (a whole line, "\n" included) first; a file that starts with
    // anything else is refused and left as it is. Returns "" or why not.
    std::string open(const char *path, const std::string &header);

    // Appends one line ("\n" included): whole, or not at all. Returns 0, or
    // the errno of the failure.
    int append(const char *line, std::size_t size);

    void close();
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// A short English text for an errno value (never localised: the status box
// shows Windows-1252 only).
const char *ErrorText(int error);

}  // namespace ravor
