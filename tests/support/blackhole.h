// A loopback port nobody answers at: its listening socket's queue is full
// and never taken from, so a new connection's SYN goes unanswered, as at a
// blackholed address, and connecting hangs until the client gives up.
#pragma once

#include <QString>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class Blackhole {
public:
    Blackhole() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        ::bind(listener_, reinterpret_cast<sockaddr *>(&a), size);
        ::listen(listener_, 0);
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &size);
        port_ = ntohs(a.sin_port);
        for (int &filler : fillers_) {
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr *>(&a), size);
        }
        QTest::qWait(100);
    }
    ~Blackhole() {
        for (int fd : fillers_) ::close(fd);
        ::close(listener_);
    }
    QString url() const { return QStringLiteral("socket://127.0.0.1:%1").arg(port_); }

private:
    int listener_ = -1;
    int fillers_[2] = {-1, -1};
    int port_ = 0;
};
