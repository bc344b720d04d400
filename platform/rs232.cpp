// The serial port over QSerialPort.
//
// Facts this relies on (QSerialPort on Unix):
// - write() only queues; the bytes reach the device when the event loop runs
//   or on waitForBytesWritten(), so ComWrt waits for them.
// - bytesAvailable() grows only while events are processed or inside
//   waitForReadyRead(); GetInQLen and ComRd pull with waitForReadyRead().
// - a vanished device (an unplugged adapter) raises ReadError or
//   ResourceError over and over until the port is closed: the first one
//   closes it.
#include "platform/rs232.h"

#include "platform/port_table.h"
#include "platform/port_trace.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <termios.h>
#endif

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

class ComSession : public QObject {
public:
    explicit ComSession(int number) : number_(number) {
        connect(&port_, &QSerialPort::readyRead, this, [this] { onReadyRead(); });
        connect(&port_, &QSerialPort::errorOccurred, this,
                [this](QSerialPort::SerialPortError e) { onError(e); });
    }

    QSerialPort &port() { return port_; }
    QSerialPort::SerialPortError lastError() const { return lastError_; }
    bool isOpen() const { return port_.isOpen(); }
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

    // Pulls what the system holds into the port's buffer, without handing it
    // to the notification (that happens only while events are processed).
    void pull(int waitMs) {
        if (!port_.isOpen()) return;
        syncPull_ = true;
        // A caller that asks sees every byte, not only whole groups.
        const bool grouped = wakeThreshold_ > 1;  // a threshold of 1 wakes for every byte anyway
        if (grouped) setWakeThreshold(0);
        port_.waitForReadyRead(waitMs);
        if (grouped && port_.isOpen()) applyWakeThreshold();
        syncPull_ = false;
        closeIfFailed();
    }

    // Waits until the queued bytes are on the wire; bytes read meanwhile are
    // not handed to the notification either.
    bool drain(int waitMs) {
        if (!port_.isOpen()) return false;
        syncPull_ = true;
        const bool ok = port_.waitForBytesWritten(waitMs);
        syncPull_ = false;
        closeIfFailed();
        return ok;
    }

    // The terminal wakes the event loop only once the notify count of bytes
    // waits (VMIN with VTIME 0 holds back the descriptor's readiness),
    // instead of once per byte of a paced line: for the notification, and
    // also with the notification removed, where the count removing it tells
    // how long an answer a polled exchange awaits. Bytes already pulled into
    // the port's buffer count towards it: the terminal only sees the rest.
    // It only times the wake: a poll of the queue (GetInQLen) sees every
    // byte whatever the threshold. Reads stay non-blocking either way.
    // Elsewhere this is a no-op.
    void applyWakeThreshold(bool settingsRewritten = false) {
        if (settingsRewritten) wakeThreshold_ = -1;  // whatever the terminal holds now, set it
        const qint64 missing = notifyCount_ - (port_.isOpen() ? port_.bytesAvailable() : 0);
        setWakeThreshold(static_cast<int>(std::clamp<qint64>(missing, 1, 255)));
    }

    void setWakeThreshold(int bytes) {
        if (bytes == wakeThreshold_) return;
        wakeThreshold_ = 0;
#ifdef Q_OS_UNIX
        if (!port_.isOpen()) return;
        termios t{};
        if (tcgetattr(static_cast<int>(port_.handle()), &t) != 0) return;
        t.c_cc[VMIN] = static_cast<cc_t>(bytes);
        t.c_cc[VTIME] = 0;
        if (tcsetattr(static_cast<int>(port_.handle()), TCSANOW, &t) == 0) wakeThreshold_ = bytes;
#else
        (void)bytes;
#endif
    }

    void serviceNotification() {
        if (inCallback_ || syncPull_ || !callback_ || !port_.isOpen()) return;
        if (!(mask_ & LWRS_RECEIVE)) return;
        while (callback_ && port_.isOpen() && port_.bytesAvailable() >= notifyCount_) {
            const qint64 before = port_.bytesAvailable();
            inCallback_ = true;
            callback_(number_, LWRS_RECEIVE, data_);
            inCallback_ = false;
            if (port_.isOpen() && port_.bytesAvailable() >= before) break;  // nothing taken
        }
        // The notification may have left part of a frame in the buffer.
        if (callback_ && port_.isOpen()) applyWakeThreshold();
    }

    void close() {
        failed_ = false;
        callback_ = nullptr;
        if (port_.isOpen()) port_.close();
    }

    // Slows a loop that polls the input queue without anything arriving.
    int pacedQueueLength() {
        const qint64 now = clock_.isValid() ? clock_.elapsed() : 0;
        if (!clock_.isValid()) clock_.start();
        pull(0);
        int waiting = port_.isOpen() ? static_cast<int>(port_.bytesAvailable()) : kComPortNotOpen;
        if (waiting == lastQueueLength_ && now - lastQueryMs_ < 2) {
            if (port_.isOpen()) pull(1);
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
            waiting = port_.isOpen() ? static_cast<int>(port_.bytesAvailable()) : kComPortNotOpen;
        }
        lastQueueLength_ = waiting;
        lastQueryMs_ = clock_.elapsed();
        return waiting;
    }

private:
    void onReadyRead() {
        if (syncPull_) return;
        serviceNotification();
        if (port_.isOpen()) applyWakeThreshold();  // the rest is counted from what waits now
    }

    void onError(QSerialPort::SerialPortError e) {
        if (e != QSerialPort::NoError) lastError_ = e;
        switch (e) {
            case QSerialPort::NoError:
                return;
            case QSerialPort::ReadError:
            case QSerialPort::ResourceError:
            case QSerialPort::WriteError:
            case QSerialPort::DeviceNotFoundError:
            case QSerialPort::PermissionError:
                // The device is gone: stop at once instead of flooding.
                failed_ = true;
                if (!syncPull_) closeIfFailed();
                return;
            default:
                port_.clearError();  // time-outs of waitFor...() and the like
                return;
        }
    }

    void closeIfFailed() {
        if (failed_ && port_.isOpen()) {
            callback_ = nullptr;
            port_.close();
        }
        failed_ = false;
    }

    int number_;
    QSerialPort port_;
    QSerialPort::SerialPortError lastError_ = QSerialPort::NoError;
    int mask_ = 0;
    qint64 notifyCount_ = 1;
    ComCallbackPtr callback_ = nullptr;
    void *data_ = nullptr;
    bool inCallback_ = false;
    bool syncPull_ = false;
    bool failed_ = false;
    int wakeThreshold_ = 0;  // bytes that must wait before the port reads as ready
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

int OpenError(QSerialPort::SerialPortError e) {
    switch (e) {
        case QSerialPort::DeviceNotFoundError: return kComNoSerialPortFound;
        case QSerialPort::PermissionError:
        case QSerialPort::OpenError:
        case QSerialPort::UnsupportedOperationError: return kComCannotOpenPort;
        default: return kComUnknownSystemError;
    }
}

}  // namespace

int OpenComConfig(int port, const char *deviceName, long baudRate, int parity, int dataBits,
                  int stopBits, int inputQueueSize, int outputQueueSize) {
    if (port < 1 || port > kComMaxPort) return kComInvalidPortNumber;
    if (baudRate <= 0 || baudRate > 4000000 || parity < 0 || parity > 4 || dataBits < 5 ||
        dataBits > 8 || stopBits < 1 || stopBits > 2 || inputQueueSize < 0 || outputQueueSize < 0)
        return kComInvalidParameter;
    QString device = deviceName && *deviceName ? QString::fromLocal8Bit(deviceName) : PortDevice(port);
    if (device.isEmpty()) return PortTable().empty() ? kComNoSerialPortFound : kComInvalidPortNumber;

    CloseCom(port);
    auto session = std::make_unique<ComSession>(port);
    QSerialPort &p = session->port();
    p.setPortName(device);
    if (!p.open(QIODevice::ReadWrite)) return OpenError(session->lastError());
    static const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                   QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                   QSerialPort::SpaceParity};
    const bool ok = p.setBaudRate(static_cast<qint32>(baudRate)) &&
                    p.setDataBits(static_cast<QSerialPort::DataBits>(dataBits)) &&
                    p.setParity(parities[parity]) &&
                    p.setStopBits(stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
                    p.setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        p.close();
        return kComInvalidParameter;
    }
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
    const bool ok = s->port().setFlowControl(mode ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl);
    s->applyWakeThreshold(true);  // the port's settings were written anew
    return ok ? 0 : kComInvalidParameter;
}

int FlushInQ(int port) {
    ComSession *s = Open(port);
    if (!s) return ErrorOf(port);
    s->port().clear(QSerialPort::Input);
    s->applyWakeThreshold();
    return 0;
}

int FlushOutQ(int port) {
    ComSession *s = Open(port);
    if (!s) return ErrorOf(port);
    s->port().clear(QSerialPort::Output);
    return 0;
}

int ComWrt(int port, const char *buffer, int count) {
    ComSession *s = Open(port);
    if (!s) return ErrorOf(port);
    if (!buffer || count < 0) return kComInvalidParameter;
    QSerialPort &p = s->port();
    const qint64 queued = p.write(buffer, count);
    if (queued < 0) return kComUnknownIOError;
    QElapsedTimer t;
    t.start();
    while (p.isOpen() && p.bytesToWrite() > 0 && t.elapsed() <= s->timeoutMs)
        if (!s->drain(static_cast<int>(s->timeoutMs - t.elapsed()))) break;
    if (!p.isOpen()) return kComUnknownIOError;
    const qint64 unsent = p.bytesToWrite();
    if (unsent > 0) p.clear(QSerialPort::Output);  // do not let a late half frame follow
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
        s->pull(static_cast<int>(s->timeoutMs - t.elapsed()));
        if (!s->isOpen()) break;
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
    qint64 queued = s->port().bytesToWrite();
#ifdef Q_OS_UNIX
    int inSystem = 0;  // written, not yet sent (on a pseudo-terminal: not yet read)
    if (ioctl(static_cast<int>(s->port().handle()), TIOCOUTQ, &inSystem) == 0 && inSystem > 0) queued += inSystem;
#endif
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
    // A notification may close or reopen ports; walk a copy of the numbers.
    std::vector<int> numbers;
    for (const auto &entry : Sessions()) numbers.push_back(entry.first);
    for (int number : numbers)
        if (ComSession *s = Open(number)) s->serviceNotification();
}
