// Addresses nobody answers at, on loopback: a port nothing listens on (a
// connection is refused at once), and a blackholed one (Blackhole); and a
// count of how often events ran while the program tried them.
#pragma once

#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A remote port URL to a loopback port nothing listens on.
inline QString ClosedPortUrl() {
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("socket://127.0.0.1:%1").arg(closed.serverPort());
}

// A loopback port whose listening socket's queue is full and never taken
// from: a new connection's SYN goes unanswered, as at a blackholed address,
// and connecting hangs until the client gives up.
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

// The ticks of a 10 ms timer since it was made: events kept running while
// they go up.
struct EventTicks {
    static constexpr int kMs = 10;
    int count = 0;
    QTimer timer;
    EventTicks() {
        QObject::connect(&timer, &QTimer::timeout, [this] { ++count; });
        timer.start(kMs);
    }
};
