#include "sim/pty_port.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

#include "link/protocol.h"

namespace sim {

namespace {
struct Speed {
    long baud;
    speed_t termios;
};
constexpr Speed kSpeeds[] = {{1200, B1200},   {2400, B2400},   {4800, B4800},    {9600, B9600},
                             {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};

// The termios speed of a line rate; B0 for a rate termios has no speed for.
constexpr speed_t TermiosSpeed(long baud) {
    for (const Speed &s : kSpeeds)
        if (s.baud == baud) return s.termios;
    return B0;
}
constexpr speed_t kLineSpeed = TermiosSpeed(protocol::kBaudRate);
static_assert(kLineSpeed != B0, "the sensor's baud rate has a termios speed");
// cfmakeraw leaves 8 data bits and no parity; the stop bits are set below.
static_assert(protocol::kDataBits == 8 && protocol::kParity == 0, "the line is raw 8-bit, no parity");
}  // namespace

bool PtyPort::Open(std::string &error) {
    Close();
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) {
        error = std::string("posix_openpt: ") + std::strerror(errno);
        return false;
    }
    const char *name = nullptr;
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 || !(name = ptsname(master_))) {
        error = std::string("pseudo-terminal set-up: ") + std::strerror(errno);
        Close();
        return false;
    }
    slavePath_ = name;
    slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        error = "cannot open " + slavePath_ + ": " + std::strerror(errno);
        Close();
        return false;
    }
    termios t{};
    if (tcgetattr(slave_, &t) != 0) {
        error = std::string("tcgetattr: ") + std::strerror(errno);
        Close();
        return false;
    }
    cfmakeraw(&t);
    cfsetispeed(&t, kLineSpeed);
    cfsetospeed(&t, kLineSpeed);
    if (protocol::kStopBits == 2) t.c_cflag |= CSTOPB;
    else t.c_cflag &= ~CSTOPB;
    t.c_cflag |= CLOCAL | CREAD;
    if (tcsetattr(slave_, TCSANOW, &t) != 0) {
        error = std::string("tcsetattr: ") + std::strerror(errno);
        Close();
        return false;
    }
    // Reads and writes on the master never block: a byte that cannot be
    // written because nobody reads the line is lost, as on a real line.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
}

long PtyPort::LineSpeed() const {
    termios t{};
    if (slave_ < 0 || tcgetattr(slave_, &t) != 0) return -1;
    const speed_t speed = cfgetospeed(&t);
    for (const Speed &s : kSpeeds)
        if (s.termios == speed) return s.baud;
    return 0;
}

void PtyPort::Close() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
    slave_ = master_ = -1;
}

bool DeviceLink::Make(const std::string &linkPath, const std::string &target, std::string &error) {
    Remove();
    struct stat st {};
    if (lstat(linkPath.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        error = linkPath + " exists and is not a symbolic link";
        return false;
    }
    // Make the new link beside the old one and rename it over, so the path
    // never points nowhere in between.
    const std::string temp = linkPath + ".new." + std::to_string(getpid());
    ::unlink(temp.c_str());
    if (::symlink(target.c_str(), temp.c_str()) != 0) {
        error = "cannot make link " + linkPath + ": " + std::strerror(errno);
        return false;
    }
    if (::rename(temp.c_str(), linkPath.c_str()) != 0) {
        error = "cannot make link " + linkPath + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    link_ = linkPath;
    target_ = target;
    return true;
}

void DeviceLink::Remove() {
    if (link_.empty()) return;
    std::vector<char> buf(target_.size() + 2);
    const ssize_t n = ::readlink(link_.c_str(), buf.data(), buf.size());
    if (n >= 0 && std::string(buf.data(), static_cast<std::size_t>(n)) == target_) ::unlink(link_.c_str());
    link_.clear();
    target_.clear();
}

}  // namespace sim
