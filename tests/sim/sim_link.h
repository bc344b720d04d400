// Runs the simulated sensor and talks to it over its pseudo-terminal, as the
// program would: raw line, 36-byte requests built with the shared frame code.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "link/frame_codec.h"
#include "support/sim_process.h"

class SimLink {
public:
    ~SimLink() { close(); }

    // Starts the simulator (unpaced, still, noiseless unless args say
    // otherwise, EEPROM file in a temporary folder) and opens its device.
    bool start(const QStringList &args = {}, bool quiet = true) {
        close();
        QStringList all;
        if (quiet) all << "--unpaced" << "--drift" << "0" << "--noise" << "0";
        if (ownEepromFile && !args.contains("--eeprom")) all << "--eeprom" << eepromPath();
        all << args;
        path_ = sim_.start(all);
        return !path_.isEmpty() && attach(path_);
    }

    // Opens a device (the simulator's, or another path to one) raw.
    bool attach(const QString &device) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0) return false;
        termios t{};
        tcgetattr(fd_, &t);
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
        return true;
    }

    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        sim_.stop();
    }

    // Off: the simulator picks its default EEPROM file.
    bool ownEepromFile = true;

    QString eepromPath() const { return dir_.filePath("eeprom.dat"); }
    QString tempPath(const QString &name) const { return dir_.filePath(name); }
    QString path() const { return path_; }
    SimProcess &sim() { return sim_; }
    int fd() const { return fd_; }

    void send(const QByteArray &bytes) {
        if (fd_ >= 0) (void)!::write(fd_, bytes.constData(), static_cast<size_t>(bytes.size()));
    }

    static QByteArray request(quint16 command, const QList<quint16> &words = {}) {
        std::uint16_t w[protocol::kDataWords] = {};
        for (int i = 0; i < words.size() && i < protocol::kDataWords; ++i) w[i] = words[i];
        QByteArray out(protocol::kFrameBytes, '\0');
        frame::Encode(reinterpret_cast<unsigned char *>(out.data()), protocol::kRequestSync, command, w);
        return out;
    }

    // Reads until count bytes have come or timeoutMs has passed.
    QByteArray read(int count, int timeoutMs = 3000) {
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (out.size() < count && clock.elapsed() < timeoutMs) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buf[1024];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) out.append(buf, static_cast<int>(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR)) break;
        }
        return out;
    }

    // Everything that arrives within ms.
    QByteArray readFor(int ms) { return read(1 << 20, ms); }

    QByteArray exchange(quint16 command, const QList<quint16> &words, int answerBytes) {
        send(request(command, words));
        return read(answerBytes);
    }

    // A whole request-answer exchange that must bring one frame.
    QByteArray frameFor(quint16 command, const QList<quint16> &words = {}) {
        return exchange(command, words, protocol::kFrameBytes);
    }

private:
    QTemporaryDir dir_;
    SimProcess sim_;
    QString path_;
    int fd_ = -1;
};

// Word i of a byte block (most significant byte first); 0xDEAD past the end.
inline quint16 WordOf(const QByteArray &bytes, int index) {
    if (2 * index + 1 >= bytes.size()) return 0xDEAD;
    return frame::GetWord(reinterpret_cast<const unsigned char *>(bytes.constData()), index);
}

// Data word i of an answer frame.
inline quint16 DataWord(const QByteArray &answer, int index) { return WordOf(answer, 2 + index); }

inline QList<quint16> DataWords(const QByteArray &answer) {
    QList<quint16> out;
    for (int i = 0; i < protocol::kDataWords; ++i) out << DataWord(answer, i);
    return out;
}

inline QList<quint16> DefaultParameters() {
    return {500, 0, 512, 0, 1, 1, 1, 1024, 512, 100, 1, 1, 4200, 9950, 1, 1024};
}
