// How late the machine hands on bytes written to a terminal: a pseudo-
// terminal of the test's own gets a byte every 2 ms, and a thread that only
// reads it notes how long each took to come out at the other end.
//
// Bytes written to a terminal reach its reader through a kernel worker. On
// the 2-core VMs here, with spinning processes beside the tests, they come
// through late, at times seconds late (with either alone, within 5 ms), and
// every terminal of the machine waits alike: the simulated sensor's
// requests and answers, the serial server's, the window's. Neither the
// window's thread nor the sensor's shows it (both sleep as they should,
// waiting for bytes that are on their way), so a test whose outcome rests on
// a time-out asks this canary how late the line was meanwhile.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

class LineCanary {
public:
    LineCanary() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const char *name = ptsname(master_);
        if (!name) return;
        slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0) return;
        termios raw{};
        if (tcgetattr(slave_, &raw) != 0) return;
        cfmakeraw(&raw);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        if (tcsetattr(slave_, TCSANOW, &raw) != 0) return;
        writer_ = std::thread([this] { write(); });
        reader_ = std::thread([this] { read(); });
    }
    ~LineCanary() {
        running_ = false;
        if (writer_.joinable()) writer_.join();
        if (reader_.joinable()) reader_.join();
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    LineCanary(const LineCanary &) = delete;
    LineCanary &operator=(const LineCanary &) = delete;

    bool valid() const { return reader_.joinable(); }

    // Starts a new watch: the latest lateness is forgotten.
    void restart() {
        const std::lock_guard<std::mutex> lock(mutex_);
        latest_ = 0;
    }
    // The longest time, in ms, a byte took since restart(), those still on
    // their way counted up to now.
    std::int64_t longestDelay() {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::int64_t longest = latest_;
        if (!sent_.empty()) longest = std::max(longest, Now() - sent_.front());
        return longest;
    }

private:
    static std::int64_t Now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void write() {
        while (running_) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (sent_.size() < 10000) {  // a line that never hands on stops the writing, not the count
                    const char byte = 'c';
                    if (::write(master_, &byte, 1) == 1) sent_.push_back(Now());
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    void read() {
        char bytes[256];
        while (running_) {
            pollfd wait{slave_, POLLIN, 0};
            if (::poll(&wait, 1, 50) <= 0) continue;
            const ssize_t n = ::read(slave_, bytes, sizeof bytes);
            if (n <= 0) continue;
            const std::int64_t now = Now();
            const std::lock_guard<std::mutex> lock(mutex_);
            for (ssize_t i = 0; i < n && !sent_.empty(); ++i) {
                latest_ = std::max(latest_, now - sent_.front());
                sent_.pop_front();
            }
        }
    }

    int master_ = -1;
    int slave_ = -1;
    std::atomic<bool> running_{true};
    std::mutex mutex_;
    std::deque<std::int64_t> sent_;  // when each byte still on its way was written
    std::int64_t latest_ = 0;
    std::thread writer_;
    std::thread reader_;
};

// On such a machine an answer can reach the program past its 1.5 s time-out
// through no fault of its own. Runs attempt() (true: it went as it should)
// and again, up to three times in all, only when it did not and the canary
// saw the line held for `heldMs` or more meanwhile: by default a third of
// that time-out.
constexpr std::int64_t kThirdOfTimeOutMs = 500;
enum class LineTry {
    kWent,         // an attempt went as it should
    kFailed,       // the last one did not, with the line in time: the program's to answer for
    kHeldEachTry,  // none did, and the machine held the line in each: no verdict
};
template <typename Try>
LineTry UnlessLineHeld(LineCanary &canary, Try attempt, std::int64_t heldMs = kThirdOfTimeOutMs) {
    for (int tries = 1;; ++tries) {
        canary.restart();
        if (attempt()) return LineTry::kWent;
        const std::int64_t held = canary.longestDelay();
        if (held < heldMs) return LineTry::kFailed;
        if (tries == 3) return LineTry::kHeldEachTry;
        std::fprintf(stderr, "tried again: the machine held the line for %lld ms\n", static_cast<long long>(held));
    }
}

// In a test function: tries as above, and skips the test when the machine
// held the line in every try, since then nothing is known of the program.
// Otherwise the test goes on to check the outcome, which fails it when the
// last try went wrong in time.
#define TRY_UNLESS_LINE_HELD(canary, ...)                                                       \
    do {                                                                                        \
        if (UnlessLineHeld(canary, __VA_ARGS__) == LineTry::kHeldEachTry)                       \
            QSKIP("the machine held the line a third of the time-out or more in each of 3 tries"); \
    } while (false)
