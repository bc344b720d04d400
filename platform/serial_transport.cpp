// The serial device under a port.
//
// Facts this relies on (QSerialPort on Unix):
// - write() only queues; the bytes reach the device when the event loop runs
//   or on waitForBytesWritten(), so ComWrt drains them. A write with nothing
//   queued before it goes straight to the device instead (below).
// - bytesAvailable() grows only while events are processed or inside
//   waitForReadyRead(); pull() takes in with waitForReadyRead().
// - a vanished device (an unplugged adapter) raises ReadError or
//   ResourceError over and over until the port is closed: the first one is
//   reported, and the port closes it.
#include "platform/serial_transport.h"

#include "platform/rs232.h"

#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// QSerialPort reads its device into a fresh 32 KiB block every time and
// gives the block back once it has been read. glibc returns the heap's top
// to the system whenever more than 128 KiB lie free there, so each answer
// cost a brk down and up again and eight page faults: keep more at the top.
void KeepHeapTopForReads() {
#ifdef __GLIBC__
    static const bool kept = mallopt(M_TRIM_THRESHOLD, 4 << 20) == 1;
    (void)kept;
#endif
}

class SerialTransport final : public ComTransport {
public:
    explicit SerialTransport(const QString &device) {
        KeepHeapTopForReads();
        port_.setPortName(device);
        QObject::connect(&port_, &QSerialPort::readyRead, &port_, [this] { reportBytesArrived(); });
        QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
                         [this](QSerialPort::SerialPortError e) { onError(e); });
        holdEnd_.setSingleShot(true);
        holdEnd_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&holdEnd_, &QTimer::timeout, &port_, [this] { endHold(); });
    }

    int open(const ComLineSettings &s) override {
        if (!port_.open(QIODevice::ReadWrite)) return OpenError(lastError_);
        byteMs_ = s.byteMs();
        static const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                       QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                       QSerialPort::SpaceParity};
        const bool ok = port_.setBaudRate(static_cast<qint32>(s.baudRate)) &&
                        port_.setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits)) &&
                        port_.setParity(parities[s.parity]) &&
                        port_.setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
                        port_.setFlowControl(QSerialPort::NoFlowControl);
        if (!ok) {
            port_.close();
            return kComInvalidParameter;
        }
        return 0;
    }

    void close() override {
        endHold();
        if (port_.isOpen()) port_.close();
    }
    bool isOpen() const override { return port_.isOpen(); }

    qint64 bytesAvailable() const override { return port_.bytesAvailable(); }
    // Never more than the port holds: asked for more, it sets aside a fresh
    // 16 KiB block to read its device into (and watches the device again,
    // which would end a hold early); what comes is taken in by pull().
    qint64 read(char *buffer, qint64 count) override {
        return port_.read(buffer, std::min(count, port_.bytesAvailable()));
    }
    qint64 peek(char *buffer, qint64 count) override {
        return port_.peek(buffer, std::min(count, port_.bytesAvailable()));
    }
    void clearInput() override {
        endHold();  // what it waited for is gone
        port_.clear(QSerialPort::Input);
    }

    qint64 write(const char *buffer, qint64 count) override {
#ifdef Q_OS_UNIX
        // With nothing of the port's own queued, the bytes go to the device
        // at once, as the port would write them in its drain: the same
        // bytes in the same order, without the wait for the device to take
        // them and the pass of the event loop after it that the port's
        // queue costs on every request. What the device does not take now
        // (and any failure, which the port then meets and reports as its
        // own) goes through the port's queue.
        if (port_.isOpen() && count > 0 && port_.bytesToWrite() == 0) {
            ssize_t sent = -1;
            do sent = ::write(static_cast<int>(port_.handle()), buffer, static_cast<size_t>(count));
            while (sent < 0 && errno == EINTR);
            if (sent == count) return count;
            if (sent > 0) {
                const qint64 queued = port_.write(buffer + sent, count - sent);
                return queued < 0 ? sent : sent + queued;
            }
        }
#endif
        return port_.write(buffer, count);
    }
    qint64 bytesToWrite() const override { return port_.bytesToWrite(); }
    qint64 bytesHeldBySystem() const override {
#ifdef Q_OS_UNIX
        int inSystem = 0;  // written, not yet sent (on a pseudo-terminal: not yet read)
        if (ioctl(static_cast<int>(port_.handle()), TIOCOUTQ, &inSystem) == 0 && inSystem > 0) return inSystem;
#endif
        return 0;
    }
    void clearOutput() override { port_.clear(QSerialPort::Output); }

    bool pull(int waitMs) override {
        // A caller that asks sees every byte, not only whole groups.
        const bool grouped = wakeThreshold_ > 1;  // a threshold of 1 wakes for every byte anyway
        if (grouped) setWakeThreshold(0);
        port_.waitForReadyRead(waitMs);
        if (grouped && port_.isOpen()) wakeWhenWaiting(wakeCount_);
        // A wait that returned early may have met a passing error: the
        // caller's clock says when the wait is over.
        return true;
    }

    bool drain(int waitMs) override { return port_.waitForBytesWritten(waitMs); }

    bool setHardwareHandshake(bool on) override {
        return port_.setFlowControl(on ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl);
    }

    // The terminal wakes the event loop only once `count` bytes wait (VMIN
    // with VTIME 0 holds back the descriptor's readiness), instead of once
    // per byte of a paced line: for the notification, and also with the
    // notification removed, where the count removing it tells how long an
    // answer a polled exchange awaits. Bytes already taken into the port's
    // buffer count towards it: the terminal only sees the rest. It only
    // times the wake: a poll of the queue (GetInQLen) sees every byte
    // whatever the threshold. Reads stay non-blocking either way. Elsewhere
    // this is a no-op.
    void wakeWhenWaiting(qint64 count, bool settingsRewritten = false) override {
        wakeCount_ = count;
        if (settingsRewritten) wakeThreshold_ = -1;  // whatever the terminal holds now, set it
        const qint64 waiting = port_.isOpen() ? port_.bytesAvailable() : 0;
        const qint64 missing = count - waiting;
        if (canHold()) {
            // The first byte of an answer wakes the program, which then
            // holds off the rest; what the system already holds has come.
            setWakeThreshold(1);
            const qint64 held = bytesHeldForReading();
            if (waiting + held > 0 && missing - held > 1) holdWhileArriving(missing - held);
            return;
        }
        setWakeThreshold(static_cast<int>(std::clamp<qint64>(missing, 1, 255)));
    }

private:
    // The terminal wakes whoever polls it for every byte the line brings,
    // whatever VMIN says: a paced answer would wake the program 36 times. So
    // once an answer has begun, its descriptor leaves the event loop's poll
    // until all but its last byte can have come at the line's speed; the
    // last one wakes it as before, so the answer is not taken late. Bytes
    // keep arriving in the system meanwhile, and a poll of the queue
    // (pull) still sees each of them.
    bool canHold() {
        if (byteMs_ <= 0 || !port_.isOpen()) return false;
        if (!readNotifier_) readNotifier_ = FindReadNotifier(port_);
        return readNotifier_ != nullptr;  // without one, VMIN groups the wake-ups instead
    }

    void holdWhileArriving(qint64 missing) {
        if (holdEnd_.isActive()) return;  // asked again while holding: the hold runs out as set
        // The last whole millisecond before the last byte can have come: by
        // then all but the last byte have, and the last still wakes the
        // program itself, so the answer is never taken late. (Ending at the
        // last but one byte's time, cut to the millisecond, left two bytes
        // and two wake-ups.)
        const int ms = static_cast<int>(static_cast<double>(missing) * byteMs_);
        if (ms < 2) return;  // not worth a timer
        readNotifier_->setEnabled(false);
        holdEnd_.start(ms);
    }

    // Arrived in the system, not yet taken into the port's buffer.
    qint64 bytesHeldForReading() const { return BytesUnreadOn(port_.handle()); }

    void endHold() {
        holdEnd_.stop();
        if (readNotifier_ && port_.isOpen()) readNotifier_->setEnabled(true);
    }

    // QSerialPort watches its descriptor with a read notifier of its own, a
    // child of the port, on Unix.
    static QSocketNotifier *FindReadNotifier(QSerialPort &port) {
        for (QSocketNotifier *n : port.findChildren<QSocketNotifier *>(Qt::FindDirectChildrenOnly))
            if (n->type() == QSocketNotifier::Read) return n;
        return nullptr;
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
                reportGone();
                return;
            default:
                port_.clearError();  // time-outs of waitFor...() and the like
                return;
        }
    }

    static int OpenError(QSerialPort::SerialPortError e) {
        switch (e) {
            case QSerialPort::DeviceNotFoundError: return kComNoSerialPortFound;
            case QSerialPort::PermissionError:
            case QSerialPort::OpenError:
            case QSerialPort::UnsupportedOperationError: return kComCannotOpenPort;
            default: return kComUnknownSystemError;
        }
    }

    QSerialPort port_;
    QSerialPort::SerialPortError lastError_ = QSerialPort::NoError;
    qint64 wakeCount_ = 1;
    int wakeThreshold_ = 0;  // bytes that must wait before the port reads as ready
    double byteMs_ = 0;      // one byte's time on the line
    QPointer<QSocketNotifier> readNotifier_;  // the port's own: gone when the port closes
    QTimer holdEnd_;
};

}  // namespace

std::unique_ptr<ComTransport> MakeSerialTransport(const QString &device) {
    return std::make_unique<SerialTransport>(device);
}
