// The socket is unbuffered: a write goes straight to the system (what it
// cannot take at once stays in Qt's buffer, which never happens below the
// system's send buffer of hundreds of kilobytes), and every read notice is
// answered by reading all the system holds, through the Telnet decoder when
// there is one, into the port's own input, unless the rest of an answer is
// awaited (wakeWhenWaiting). In this mode Qt reports a closed connection only
// as a failed read, not as a signal.
#include "platform/tcp_transport.h"

#include "platform/rs232.h"
#include "platform/telnet_codec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#endif

#include <algorithm>
#include <string>

namespace {

// A server that passes bytes on as its line brings them sends a byte or
// two a segment at the sensor's speed; one that gathers an answer sends it
// in one piece, or in a few large ones.
constexpr qint64 kPassedOnSegment = 8;

// Input nobody takes is kept up to this; beyond it the oldest bytes give
// way, as in an overrun.
constexpr qsizetype kMaxInput = 1 << 20;

// A peer that vanished without closing (a cable pulled at the server): the
// connection is dropped once sent data has gone unacknowledged this long,
// or when an idle connection fails its keep-alive probes.
constexpr int kUnacknowledgedMs = 5000;
constexpr int kKeepAliveIdleS = 5, kKeepAliveIntervalS = 1, kKeepAliveProbes = 3;

telnet::LineRequest LineRequestOf(const ComLineSettings &s) {
    return {static_cast<std::uint32_t>(s.baudRate), static_cast<std::uint8_t>(s.dataBits),
            static_cast<std::uint8_t>(s.parity + 1),  // RFC 2217 counts from 1 = none
            static_cast<std::uint8_t>(s.stopBits == 2 ? 2 : 1)};
}

class TcpTransport final : public ComTransport {
public:
    explicit TcpTransport(const RemotePortAddress &address) : address_(address) {
        QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] {
            if (!holdingBack()) takeIn(true);
        });
        holdEnd_.setSingleShot(true);
        holdEnd_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&holdEnd_, &QTimer::timeout, &socket_, [this] { takeIn(true); });
        QObject::connect(&socket_, &QAbstractSocket::disconnected, &socket_, [this] { lost(); });
        QObject::connect(&socket_, &QAbstractSocket::errorOccurred, &socket_, [this](QAbstractSocket::SocketError e) {
            // Time-outs of Qt's own waits are no failure of the connection.
            if (e != QAbstractSocket::SocketTimeoutError && e != QAbstractSocket::TemporaryError) lost();
        });
    }
    ~TcpTransport() override { close(); }

    int open(const ComLineSettings &settings) override {
        close();
        gone_ = false;
        codec_ = telnet::ClientCodec{};
        byteMs_ = settings.byteMs();
        state_ = kConnecting;
        QElapsedTimer clock;
        clock.start();
        socket_.connectToHost(address_.host, address_.port, QIODevice::ReadWrite | QIODevice::Unbuffered);
        waitUntil(clock, [this] {
            return socket_.state() == QAbstractSocket::ConnectedState ||
                   socket_.state() == QAbstractSocket::UnconnectedState;
        });
        if (socket_.state() != QAbstractSocket::ConnectedState) return failOpen(connectError());
        tuneSocket();
        if (telnet()) {
            const telnet::LineRequest line = LineRequestOf(settings);
            std::string wire = codec_.opening();
            codec_.requestLine(line, wire);
            send(wire);
            waitUntil(clock, [&] {
                return gone_ || codec_.comPort() == telnet::ComPortState::kRefused || codec_.lineReplies().complete();
            });
            if (gone_) return failOpen(kComRemoteClosed);
            if (!codec_.lineReplies().match(line)) return failOpen(kComRemoteSettingsRefused);
        }
        if (gone_) return failOpen(kComRemoteClosed);
        state_ = kOpen;
        return 0;
    }

    void close() override {
        state_ = kClosed;  // first: aborting emits disconnected
        holdEnd_.stop();
        socket_.abort();
        input_.clear();
    }
    bool isOpen() const override { return state_ == kOpen; }

    qint64 bytesAvailable() const override { return input_.size(); }
    qint64 read(char *buffer, qint64 count) override {
        const qint64 n = peek(buffer, count);
        if (n > 0) input_.remove(0, n);
        return n;
    }
    qint64 peek(char *buffer, qint64 count) override {
        if (state_ != kOpen) return -1;
        const qint64 n = std::clamp<qint64>(count, 0, input_.size());
        std::copy_n(input_.constData(), n, buffer);
        return n;
    }
    void clearInput() override {
        // Also what the system holds, as a serial port's flush discards it;
        // commands among it are still answered. What a hold waited for is
        // gone with it.
        holdEnd_.stop();
        takeInWithin(0, false);
        input_.clear();
    }

    qint64 write(const char *buffer, qint64 count) override {
        if (state_ != kOpen || gone_) return -1;
        qint64 written;
        if (telnet()) {
            std::string wire;
            telnet::ClientCodec::appendData(buffer, static_cast<std::size_t>(count), wire);
            written = socket_.write(wire.data(), static_cast<qint64>(wire.size()));
        } else {
            written = socket_.write(buffer, count);
        }
        if (written < 0) {
            lost();
            return -1;
        }
        return count;
    }
    // Counted on the wire: over Telnet an escaped 0xFF counts twice.
    qint64 bytesToWrite() const override { return socket_.bytesToWrite(); }
    // What went to the system is on its way and cannot be called back; Qt's
    // own buffer has no way to drop bytes, and holds none but when the
    // server has stopped reading for hundreds of kilobytes.
    void clearOutput() override {}

    bool pull(int waitMs) override {
        takeInWithin(waitMs, true);
        return state_ == kOpen && !gone_;
    }

    bool drain(int waitMs) override {
        if (state_ == kOpen && socket_.bytesToWrite() > 0) socket_.waitForBytesWritten(waitMs);
        return socket_.bytesToWrite() == 0;
    }

    // A server that sends what it reads at once (ser2net with its
    // character delay off) brings an answer in many small segments at the
    // line's pace. Once one has begun, the bytes are left in the system
    // until all but the last of those still missing can have come at the
    // line's speed, so that the program is woken a few times an answer, not
    // once a segment. A poll of the queue (pull) still takes in every byte.
    void wakeWhenWaiting(qint64 count, bool) override { wakeCount_ = count; }

    bool setHardwareHandshake(bool on) override {
        if (!telnet()) return !on;  // the server's line is as it was set there
        std::string wire;
        codec_.requestControl(on ? telnet::kControlHardwareFlow : telnet::kControlNoFlow, wire);
        send(wire);
        return codec_.comPort() == telnet::ComPortState::kAccepted;
    }

private:
    enum State { kClosed, kConnecting, kOpen };

    bool telnet() const { return address_.protocol == RemoteProtocol::kRfc2217; }

    // Processes events, user input held back, until done() or the opening's
    // time is up.
    template <typename Done>
    void waitUntil(const QElapsedTimer &clock, Done done) {
        QTimer limit;
        limit.setSingleShot(true);
        limit.setTimerType(Qt::PreciseTimer);
        while (!done()) {
            const qint64 left = kRemoteOpenMs - clock.elapsed();
            if (left <= 0) return;
            if (!QCoreApplication::instance()) {  // no event loop: wait on the socket alone
                if (socket_.state() == QAbstractSocket::ConnectedState) socket_.waitForReadyRead(int(left));
                else socket_.waitForConnected(int(left));
                continue;
            }
            limit.start(int(left));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
        }
    }

    int connectError() const {
        switch (socket_.error()) {
            case QAbstractSocket::HostNotFoundError: return kComRemoteHostNotFound;
            case QAbstractSocket::ConnectionRefusedError: return kComRemoteRefused;
            default:
                return socket_.state() == QAbstractSocket::UnconnectedState ? kComRemoteUnreachable : kComRemoteNoAnswer;
        }
    }

    int failOpen(int code) {
        close();
        return code;
    }

    void tuneSocket() {
        socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);  // a request leaves at once
        socket_.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
#ifdef Q_OS_LINUX
        const int fd = static_cast<int>(socket_.socketDescriptor());
        const unsigned unacknowledged = kUnacknowledgedMs;
        setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &unacknowledged, sizeof unacknowledged);
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepAliveIdleS, sizeof kKeepAliveIdleS);
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepAliveIntervalS, sizeof kKeepAliveIntervalS);
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepAliveProbes, sizeof kKeepAliveProbes);
#endif
    }

    // Whether to leave the bytes that came in the system for now. Left
    // unread, an unbuffered socket notes them once more and then stops
    // watching until the next read, which the end of the hold does. Only a
    // server that passes bytes on one by one is waited for so: unread bytes
    // also go unacknowledged, and a server that gathers answers but cut one
    // in two sends the rest only once the first piece is acknowledged
    // (ser2net leaves Nagle's algorithm on), so holding that back would
    // cost the rest's whole line time.
    bool holdingBack() {
        if (holdEnd_.isActive()) return true;
        const qint64 arrived = bytesInSystem();
        const qint64 missing = wakeCount_ - input_.size() - arrived;
        const int ms = static_cast<int>(static_cast<double>(missing - 1) * byteMs_);
        if (arrived <= 0 || arrived > kPassedOnSegment || missing <= 1 || ms < 2) return false;
        holdEnd_.start(ms);
        return true;
    }

    // Arrived on the socket, not yet read (over Telnet, with the commands
    // and escapes among them).
    qint64 bytesInSystem() const { return BytesUnreadOn(socket_.socketDescriptor()); }

    // Takes in what arrives within waitMs (0: only what the system holds).
    void takeInWithin(int waitMs, bool report) {
        if (state_ != kOpen || gone_) return;
#ifdef Q_OS_UNIX
        pollfd p{static_cast<int>(socket_.socketDescriptor()), POLLIN, 0};
        if (::poll(&p, 1, std::max(waitMs, 0)) > 0) takeIn(report);
#else
        if (waitMs > 0) socket_.waitForReadyRead(waitMs);  // reads through readyRead
        else takeIn(report);
#endif
    }

    // Reads all the system holds; reports arriving data unless told not to.
    void takeIn(bool report) {
        if (state_ == kClosed || gone_) return;
        bool arrived = false;
        char buffer[4096];
        for (;;) {
            const qint64 n = socket_.read(buffer, sizeof buffer);
            if (n < 0) {  // closed by the server, or broken
                lost();
                return;
            }
            if (n == 0) break;
            arrived |= accept(buffer, n);
            if (gone_) return;  // a Telnet reply could not be sent
            if (n < qint64(sizeof buffer)) break;
        }
        acknowledgeAtOnce();
        if (arrived && report) reportBytesArrived();
    }

    // A server that sends an answer in two segments (ser2net does when its
    // character delay runs out) holds the second back until the first is
    // acknowledged, if it leaves Nagle's algorithm on, as ser2net does; and
    // the system would delay that acknowledgement by up to 40 ms, as no
    // request goes back until the answer is whole. About one frame in ten
    // lost that much, a tenth of the line's rate. Linux acknowledges at once
    // only until the next delayed acknowledgement: asked again after every
    // read.
    void acknowledgeAtOnce() {
#ifdef Q_OS_LINUX
        const int on = 1;
        setsockopt(static_cast<int>(socket_.socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#endif
    }

    // True when data came with the bytes.
    bool accept(const char *bytes, qint64 count) {
        const qsizetype before = input_.size();
        if (telnet()) {
            std::string data, reply;
            codec_.decode(bytes, static_cast<std::size_t>(count), data, reply);
            input_.append(data.data(), static_cast<qsizetype>(data.size()));
            send(reply);
        } else {
            input_.append(bytes, count);
        }
        const bool arrived = input_.size() > before;
        if (input_.size() > kMaxInput) input_.remove(0, input_.size() - kMaxInput);
        return arrived;
    }

    void send(const std::string &wire) {
        if (!wire.empty() && socket_.write(wire.data(), static_cast<qint64>(wire.size())) < 0) lost();
    }

    // The connection is gone: reported once, and only for an open port (an
    // opening sees it for itself).
    void lost() {
        if (gone_ || state_ == kClosed) return;
        gone_ = true;
        if (state_ == kOpen) reportGone();
    }

    RemotePortAddress address_;
    QTcpSocket socket_;
    State state_ = kClosed;
    bool gone_ = false;
    telnet::ClientCodec codec_;
    QByteArray input_;  // data taken in, not yet read
    qint64 wakeCount_ = 1;
    double byteMs_ = 0;  // one byte's time on the server's line
    QTimer holdEnd_;
};

}  // namespace

std::unique_ptr<ComTransport> MakeTcpTransport(const RemotePortAddress &address) {
    return std::make_unique<TcpTransport>(address);
}
