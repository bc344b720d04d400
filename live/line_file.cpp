#include "live/line_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ravor {

namespace {
// Writes all of data at the end of fd; after a failure part-way the bytes
// written are taken off again, so that the file ends with a whole line.
int WriteWhole(int fd, const char *data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const int error = n < 0 ? errno : EIO;  // 0 bytes for a regular file: nothing more will go
        struct stat st{};
        if (done > 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(done))
            (void)!::ftruncate(fd, st.st_size - static_cast<off_t>(done));
        return error;
    }
    return 0;
}
}  // namespace

std::string LineFile::open(const char *path, const std::string &header) {
    close();
    const int fd = ::open(path, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return ErrorText(errno);
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return ErrorText(error);
    }
    // A pipe or socket could block the program once nobody reads it.
    if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
        ::close(fd);
        return "it is not a file";
    }
    int error = 0;
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        // An earlier recording goes on under its header; anything else is not ours to append to.
        std::string head(header.size(), '\0');
        if (::pread(fd, head.data(), head.size(), 0) != static_cast<ssize_t>(head.size()) || head != header) {
            ::close(fd);
            return "the file holds something other than a recording";
        }
        // A line cut by a power failure stays a line of its own.
        char last = '\n';
        if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') error = WriteWhole(fd, "\n", 1);
    } else {
        error = WriteWhole(fd, header.data(), header.size());
    }
    if (error != 0) {
        ::close(fd);
        return ErrorText(error);
    }
    fd_ = fd;
    return {};
}

int LineFile::append(const char *line, std::size_t size) {
    if (fd_ < 0) return EBADF;
    return WriteWhole(fd_, line, size);
}

void LineFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

const char *ErrorText(int error) {
    const char *text = strerrordesc_np(error);
    return text ? text : "unknown error";
}

}  // namespace ravor
