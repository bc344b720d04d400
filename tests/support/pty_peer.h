// A scripted peer on the master side of a pseudo-terminal, living in the
// test's own event loop: the program under test opens the slave path as its
// serial port, and every complete 36-byte request it writes is recorded and
// answered by `answer` (after `delayMs`, when set).
#pragma once

#include "support/raw_pty.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <functional>

class PtyPeer : public QObject {
public:
    PtyPeer() {
        if (!OpenRawPty(&master_, &slave_, &path_)) return;
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { onReadable(); });
    }
    ~PtyPeer() override { hangUp(); }

    bool isOpen() const { return master_ >= 0 && slave_ >= 0; }
    QString path() const { return path_; }

    std::function<QByteArray(const QByteArray &request)> answer;
    int delayMs = 0;
    QList<QByteArray> requests;

    void send(const QByteArray &bytes) {
        if (master_ >= 0) (void)!::write(master_, bytes.constData(), static_cast<size_t>(bytes.size()));
    }

    // Reads what the program has written, without the event loop.
    QByteArray readNow() {
        QByteArray out;
        char buf[1024];
        ssize_t n;
        while (master_ >= 0 && (n = ::read(master_, buf, sizeof buf)) > 0) out.append(buf, static_cast<int>(n));
        return out;
    }

    // Like pulling an adapter: the slave device goes away.
    void hangUp() {
        if (notifier_) notifier_->setEnabled(false);
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
        slave_ = master_ = -1;
    }

private:
    void onReadable() {
        char buf[1024];
        ssize_t n;
        while ((n = ::read(master_, buf, sizeof buf)) > 0) pending_.append(buf, static_cast<int>(n));
        while (pending_.size() >= 36) {
            const QByteArray request = pending_.left(36);
            pending_.remove(0, 36);
            requests.append(request);
            if (!answer) continue;
            const QByteArray reply = answer(request);
            if (reply.isEmpty()) continue;
            if (delayMs > 0) QTimer::singleShot(delayMs, this, [this, reply] { send(reply); });
            else send(reply);
        }
    }

    int master_ = -1;
    int slave_ = -1;
    QString path_;
    QSocketNotifier *notifier_ = nullptr;
    QByteArray pending_;
};

// A 36-byte answer frame: sync word, command word, sixteen data words.
inline QByteArray AnswerFrame(quint16 sync, quint16 command, const QList<quint16> &words = {}) {
    QByteArray f(36, '\0');
    auto put = [&f](int at, quint16 v) {
        f[at] = static_cast<char>(v >> 8);
        f[at + 1] = static_cast<char>(v & 0xFF);
    };
    put(0, sync);
    put(2, command);
    for (int i = 0; i < words.size() && i < 16; ++i) put(4 + 2 * i, words[i]);
    return f;
}

inline quint16 WordAt(const QByteArray &frame, int byteIndex) {
    return static_cast<quint16>((static_cast<unsigned char>(frame[byteIndex]) << 8) |
                                static_cast<unsigned char>(frame[byteIndex + 1]));
}

