// A scripted peer on the master side of a pseudo-terminal that runs on a
// thread of its own, so that it also answers while the program waits
// without processing events (the firmware read). Every complete 36-byte
// request is recorded and answered by `script`, which runs on the peer's
// thread and is fixed at construction.
#pragma once

#include "support/raw_pty.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

class ThreadedPtyPeer {
public:
    using Script = std::function<QByteArray(const QByteArray &request)>;

    explicit ThreadedPtyPeer(Script script, int delayMs = 0) : script_(std::move(script)), delayMs_(delayMs) {
        // The slave descriptor also tells how many bytes wait for the
        // program (the input queue is the terminal's, whoever asks).
        if (!OpenRawPty(&master_, &slave_, &path_)) return;
        thread_ = std::thread([this] { run(); });
    }
    ~ThreadedPtyPeer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    ThreadedPtyPeer(const ThreadedPtyPeer &) = delete;
    ThreadedPtyPeer &operator=(const ThreadedPtyPeer &) = delete;

    bool isOpen() const { return master_ >= 0 && slave_ >= 0; }
    QString path() const { return path_; }

    QList<QByteArray> requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

    // Bytes written by the peer that the program has not taken from the
    // terminal yet.
    int waitingForProgram() const {
        int n = 0;
        return slave_ >= 0 && ioctl(slave_, FIONREAD, &n) == 0 ? n : -1;
    }

    // Blocks (without events) until at least `bytes` wait for the program.
    bool waitUntilWaiting(int bytes, int limitMs = 3000) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (waitingForProgram() < bytes) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    int repliesSent() const { return replies_; }

private:
    void run() {
        QByteArray pending;
        while (!stop_ && master_ >= 0) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
            char buf[1024];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) continue;
            pending.append(buf, static_cast<int>(n));
            while (pending.size() >= 36) {
                const QByteArray request = pending.left(36);
                pending.remove(0, 36);
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    requests_.append(request);
                }
                const QByteArray reply = script_ ? script_(request) : QByteArray();
                if (reply.isEmpty()) continue;
                if (delayMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
                writeAll(reply);
                ++replies_;
            }
        }
    }

    void writeAll(const QByteArray &bytes) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (n <= 0) return;
            done += n;
        }
    }

    const Script script_;
    const int delayMs_;
    int master_ = -1;
    int slave_ = -1;
    QString path_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> replies_{0};
    mutable std::mutex mutex_;
    QList<QByteArray> requests_;
};
