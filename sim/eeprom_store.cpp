/*
 * Keeps the sixteen parameter words in a small file and gives back the factory set whenever that
 * file cannot be read whole and correct. Save encodes the words, writes them to a temporary file
 * and renames it into place; Load reads the file and lets DecodeEeprom judge it. Both directions
 * work out the check word with the same function.
 */
#include "sim/eeprom_store.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

using namespace protocol;

namespace {

constexpr char kMagic[4] = {'V', 'Z', 'E', '1'};
constexpr std::size_t kImageBytes = 4 + 32 + 2;
constexpr std::size_t kMaxRead = 4096;

// The sum of sixteen words stays far below the range of a 32-bit unsigned and is then cut to its
// low 16 bits. Sixteen zero words give 0x5A5A, not 0.
std::uint16_t CheckWord(const Words &words) {
    unsigned sum = 0x5A5A;
    for (std::uint16_t w : words) sum += w;
    return static_cast<std::uint16_t>(sum & 0xFFFF);
}

std::string DirectoryOf(const std::string &path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// mkdir -p for the directory of a default path.
void MakeDirectories(const std::string &dir) {
    // For /a/b this makes /a and then /a/b; starting at 1 keeps the leading slash from giving an
    // empty name. A failure ends it silently, and Save then reports it when it cannot create its
    // file.
    for (std::size_t at = 1; at <= dir.size(); ++at) {
        if (at == dir.size() || dir[at] == '/') {
            const std::string part = dir.substr(0, at);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return;
        }
    }
}

bool WriteAll(int fd, const std::string &data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string EncodeEeprom(const Words &words) {
    std::string image(kMagic, sizeof kMagic);
    auto put = [&image](std::uint16_t w) {
        image.push_back(static_cast<char>(w >> 8));
        image.push_back(static_cast<char>(w & 0xFF));
    };
    for (std::uint16_t w : words) put(w);
    put(CheckWord(words));
    return image;
}

bool DecodeEeprom(const std::string &image, Words &words) {
    if (image.size() != kImageBytes || std::memcmp(image.data(), kMagic, sizeof kMagic) != 0)
        return false;
    auto get = [&image](std::size_t at) {
        return static_cast<std::uint16_t>((static_cast<unsigned char>(image[at]) << 8) |
                                          static_cast<unsigned char>(image[at + 1]));
    };
    // Decoded into a local set, so that words stays as it was when the check word does not match.
    Words decoded{};
    for (std::size_t i = 0; i < decoded.size(); ++i) decoded[i] = get(4 + 2 * i);
    if (get(4 + 32) != CheckWord(decoded)) return false;
    words = decoded;
    return true;
}

Words EepromStore::Load() {
    Words words = kFactoryParameters;
    if (path_.empty()) return words;
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return words;
    std::string image;
    char buf[512];
    // Reads past the 38 bytes of an image, so that a longer file shows its wrong size; the limit
    // only stops an endless one.
    while (image.size() <= kMaxRead) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        image.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!DecodeEeprom(image, words)) words = kFactoryParameters;
    return words;
}

bool EepromStore::Save(const Words &words) {
    error_.clear();
    if (path_.empty()) return true;
    const std::string dir = DirectoryOf(path_);
    MakeDirectories(dir);
    // Beside the target, so that the rename stays in one directory; the process number keeps two
    // simulators from writing the same temporary file.
    const std::string temp = path_ + ".tmp." + std::to_string(getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error_ = "cannot create " + temp + ": " + std::strerror(errno);
        return false;
    }
    const bool written = WriteAll(fd, EncodeEeprom(words)) && ::fsync(fd) == 0;
    // close can change errno, so the cause of the failure is kept first.
    const int savedErrno = errno;
    ::close(fd);
    if (!written) {
        error_ = "cannot write " + temp + ": " + std::strerror(savedErrno);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path_.c_str()) != 0) {
        error_ = "cannot rename " + temp + " to " + path_ + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    // Syncing the directory makes the new name itself last through a power cut; by now the set is
    // in place, so a failure here is not reported.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

std::string DefaultEepromPath() {
    const char *state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state && state[0] == '/') {
        base = state;
    } else {
        const char *home = std::getenv("HOME");
        if (!home || !home[0]) return {};
        base = std::string(home) + "/.local/state";
    }
    return base + "/vivozi-sensor-sim/eeprom.dat";
}

}  // namespace sim
