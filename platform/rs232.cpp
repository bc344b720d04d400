// The ports, over whatever transport each runs (com_transport.h): the
// receive notification, the time-outs, the trace of every block and the
// pacing of a polled queue are the same for all.
#include "platform/rs232.h"

#include "platform/com_transport.h"
#include "platform/port_name.h"
#include "platform/port_table.h"
#include "platform/port_trace.h"
#include "platform/serial_transport.h"
#include "platform/tcp_transport.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

namespace {

class ComSession : public QObject {
public:
    ComSession(int number, std::unique_ptr<ComTransport> transport)
        : number_(number), transport_(std::move(transport)) {
        transport_->setReports({[this] { onBytesArrived(); }, [this] { onGone(); }});
    }
    ~ComSession() override { transport_->setReports({}); }

    ComTransport &port() { return *transport_; }
    bool isOpen() const { return transport_->isOpen(); }
    int timeoutMs = 2000;

    void install(int mask, int count, ComCallbackPtr cb, void *data) {
        mask_ = mask;
        notifyCount_ = count > 0 ? count : 1;
        callback_ = mask != 0 ? cb : nullptr;
        data_ = data;
        applyWakeThreshold();
        // Bytes may already wait; tell the owner the next time events run.
        if (callback_) QTimer::singleShot(0, this, [this] { serviceNotification(); });
    }

    // Takes in what the system holds, without handing it to the notification
    // (that happens only while events are processed). False when nothing
    // more can come within waitMs.
    bool pull(int waitMs) {
        if (!isOpen()) return false;
        syncPull_ = true;
        const bool more = transport_->pull(waitMs);
        syncPull_ = false;
        closeIfFailed();
        return more && isOpen();
    }

    // Waits until the queued bytes are on the wire; bytes read meanwhile are
    // not handed to the notification either.
    bool drain(int waitMs) {
        if (!isOpen()) return false;
        syncPull_ = true;
        const bool ok = transport_->drain(waitMs);
        syncPull_ = false;
        closeIfFailed();
        return ok;
    }

    // The transport wakes the program for the notification once its count
    // waits (see ComTransport::wakeWhenWaiting).
    void applyWakeThreshold(bool settingsRewritten = false) {
        transport_->wakeWhenWaiting(notifyCount_, settingsRewritten);
    }

    // True when the notification ran and the wake threshold was set anew.
    // Run after every pass of the event loop: with nothing for it, it asks
    // nothing of the system.
    bool serviceNotification() {
        if (inCallback_ || syncPull_ || !callback_ || !isOpen()) return false;
        if (!(mask_ & LWRS_RECEIVE)) return false;
        bool ran = false;
        while (callback_ && isOpen() && transport_->bytesAvailable() >= notifyCount_) {
            const qint64 before = transport_->bytesAvailable();
            inCallback_ = true;
            callback_(number_, LWRS_RECEIVE, data_);
            inCallback_ = false;
            ran = true;
            if (isOpen() && transport_->bytesAvailable() >= before) break;  // nothing taken
        }
        if (!ran || !callback_ || !isOpen()) return false;
        // The notification may have left part of a frame in the buffer.
        applyWakeThreshold();
        return true;
    }

    void close() {
        failed_ = false;
        callback_ = nullptr;
        transport_->close();
    }

    // Slows a loop that polls the input queue without anything arriving.
    int pacedQueueLength() {
        const qint64 now = clock_.isValid() ? clock_.elapsed() : 0;
        if (!clock_.isValid()) clock_.start();
        pull(0);
        int waiting = isOpen() ? static_cast<int>(transport_->bytesAvailable()) : kComPortNotOpen;
        if (waiting == lastQueueLength_ && now - lastQueryMs_ < 2) {
            // Nothing can come to a port that is closed, or whose transport
            // says so: the loop is slowed all the same.
            if (!isOpen() || (!pull(1) && isOpen())) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            waiting = isOpen() ? static_cast<int>(transport_->bytesAvailable()) : kComPortNotOpen;
        }
        lastQueueLength_ = waiting;
        lastQueryMs_ = clock_.elapsed();
        return waiting;
    }

private:
    void onBytesArrived() {
        if (syncPull_) return;
        // The rest is counted from what waits now.
        if (!serviceNotification() && isOpen()) applyWakeThreshold();
    }

    // The device is gone: stop at once instead of flooding.
    void onGone() {
        failed_ = true;
        if (!syncPull_) closeIfFailed();
    }

    void closeIfFailed() {
        if (failed_ && isOpen()) {
            callback_ = nullptr;
            transport_->close();
        }
        failed_ = false;
    }

    int number_;
    std::unique_ptr<ComTransport> transport_;
    int mask_ = 0;
    qint64 notifyCount_ = 1;
    ComCallbackPtr callback_ = nullptr;
    void *data_ = nullptr;
    bool inCallback_ = false;
    bool syncPull_ = false;
    bool failed_ = false;
    QElapsedTimer clock_;
    int lastQueueLength_ = -1000;
    qint64 lastQueryMs_ = -1000;
};

std::map<int, std::unique_ptr<ComSession>> &Sessions() {
    static std::map<int, std::unique_ptr<ComSession>> sessions;
    return sessions;
}

ComSession *Open(int port) {
    auto it = Sessions().find(port);
    return it != Sessions().end() && it->second->isOpen() ? it->second.get() : nullptr;
}

int ErrorOf(int port) { return port < 1 || port > kComMaxPort ? kComInvalidPortNumber : kComPortNotOpen; }

// A serial device, or a port on a serial device server named by its URL.
std::unique_ptr<ComTransport> TransportFor(const QString &device) {
    if (!IsRemotePortName(device)) return MakeSerialTransport(device);
    RemotePortAddress address;
    return ParseRemotePortName(device, &address) ? MakeTcpTransport(address) : nullptr;
}

}  // namespace

int OpenComConfig(int port, const char *deviceName, long baudRate, int parity, int dataBits,
                  int stopBits, int inputQueueSize, int outputQueueSize) {
    if (port < 1 || port > kComMaxPort) return kComInvalidPortNumber;
    if (baudRate <= 0 || baudRate > 4000000 || parity < 0 || parity > 4 || dataBits < 5 ||
        dataBits > 8 || stopBits < 1 || stopBits > 2 || inputQueueSize < 0 || outputQueueSize < 0)
        return kComInvalidParameter;
    // A port the program made (port_table.h) opens only by its number.
    const bool named = deviceName && *deviceName;
    const PortMaker make = named ? PortMaker{} : MadePort(port);
    QString device;
    if (!make) {
        device = named ? QString::fromLocal8Bit(deviceName) : PortDevice(port);
        if (device.isEmpty()) return PortTable().empty() ? kComNoSerialPortFound : kComInvalidPortNumber;
    }

    CloseCom(port);
    std::unique_ptr<ComTransport> transport = make ? make() : TransportFor(device);
    if (!transport) return make ? kComCannotOpenPort : kComRemoteAddressInvalid;
    auto session = std::make_unique<ComSession>(port, std::move(transport));
    const int opened = session->port().open({baudRate, parity, dataBits, stopBits});
    if (opened < 0) return opened;
    CloseCom(port);  // events ran while a remote port connected: one opened meanwhile gives way
    Sessions()[port] = std::move(session);
    return 0;
}

int CloseCom(int port) {
    auto it = Sessions().find(port);
    if (it == Sessions().end()) return ErrorOf(port);
    const bool wasOpen = it->second->isOpen();
    it->second->close();
    // The session may be inside one of its own signals; delete it later.
    it->second.release()->deleteLater();
    Sessions().erase(it);
    return wasOpen ? 0 : kComPortNotOpen;
}

int SetComTime(int port, double timeoutSeconds) {
    ComSession *s = Open(port);
    if (!s) return ErrorOf(port);
    if (!(timeoutSeconds >= 0.0) || timeoutSeconds > 3600.0) return kComInvalidParameter;
    s->timeoutMs = static_cast<int>(timeoutSeconds * 1000.0);
    return 0;
}

int SetCTSMode(int port, int mode) {
    ComSession *s = Open(port);
    if (!s) return ErrorOf(port);
    const bool ok = s->port().setHardwareHandshake(mode != 0);
    s->applyWakeThreshold(true);  // the port's settings were written anew
    return ok ? 0 : kComInvalidParameter;
}

int FlushInQ(int port) {
    ComSession *s = Open(port);
    if (!s) return ErrorOf(port);
    s->port().clearInput();
    s->applyWakeThreshold();
    return 0;
}

int FlushOutQ(int port) {
    ComSession *s = Open(port);
    if (!s) return ErrorOf(port);
    s->port().clearOutput();
    return 0;
}

int ComWrt(int port, const char *buffer, int count) {
    ComSession *s = Open(port);
    if (!s) return ErrorOf(port);
    if (!buffer || count < 0) return kComInvalidParameter;
    ComTransport &p = s->port();
    const qint64 queued = p.write(buffer, count);
    if (queued < 0) return kComUnknownIOError;
    QElapsedTimer t;
    t.start();
    while (p.isOpen() && p.bytesToWrite() > 0 && t.elapsed() <= s->timeoutMs)
        if (!s->drain(static_cast<int>(s->timeoutMs - t.elapsed()))) break;
    if (!p.isOpen()) return kComUnknownIOError;
    const qint64 unsent = p.bytesToWrite();
    if (unsent > 0) p.clearOutput();  // do not let a late half frame follow
    const int sent = static_cast<int>(queued - unsent);
    TracePortBytes(TraceDirection::kSent, buffer, sent);
    if (unsent > 0) return sent > 0 ? sent : kComTimeout;
    return sent;
}

int ComRd(int port, char *buffer, int count) {
    ComSession *s = Open(port);
    if (!s) return ErrorOf(port);
    if (!buffer || count < 0) return kComInvalidParameter;
    QElapsedTimer t;
    t.start();
    int got = 0;
    bool readFailed = false;
    while (got < count) {
        const qint64 n = s->port().read(buffer + got, count - got);
        if (n < 0) {
            readFailed = true;
            break;
        }
        got += static_cast<int>(n);
        if (got >= count || t.elapsed() >= s->timeoutMs) break;
        if (!s->pull(static_cast<int>(s->timeoutMs - t.elapsed()))) break;  // closed, or nothing more comes
    }
    if (!readFailed && s->isOpen()) s->applyWakeThreshold();
    TracePortBytes(TraceDirection::kReceived, buffer, got);
    return readFailed && got == 0 ? kComUnknownIOError : got;
}

int ComPeek(int port, char *buffer, int count) {
    ComSession *s = Open(port);
    if (!s) return ErrorOf(port);
    if (!buffer || count < 0) return kComInvalidParameter;
    const qint64 n = s->port().peek(buffer, count);
    return n < 0 ? kComUnknownIOError : static_cast<int>(n);
}

int GetOutQLen(int port) {
    ComSession *s = Open(port);
    if (!s) return ErrorOf(port);
    const qint64 queued = s->port().bytesToWrite() + s->port().bytesHeldBySystem();
    return static_cast<int>(std::min<qint64>(queued, 1 << 30));
}

int GetInQLen(int port) {
    auto it = Sessions().find(port);
    if (it == Sessions().end()) return ErrorOf(port);
    return it->second->pacedQueueLength();
}

int InstallComCallback(int port, int eventMask, int notifyCount, int /*eventCharacter*/,
                       ComCallbackPtr callback, void *callbackData) {
    ComSession *s = Open(port);
    if (!s) return ErrorOf(port);
    if (notifyCount < 0 || notifyCount > 65536) return kComInvalidParameter;
    s->install(eventMask, notifyCount, callback, callbackData);
    return 0;
}

void ServiceComNotifications() {
    // A notification may close or reopen ports: each next port is looked up
    // anew. Nothing is allocated, as this runs every time events are processed.
    auto &sessions = Sessions();
    int number = 0;
    for (auto it = sessions.begin(); it != sessions.end(); it = sessions.upper_bound(number)) {
        number = it->first;
        it->second->serviceNotification();  // nothing for a port closed meanwhile
    }
}
