// What an open port runs over: a serial device (serial_transport.h) or a
// fake port in memory (fake_port.h). The port functions of rs232.h keep the
// rest for every kind alike: the receive notification, the time-outs, the
// trace of every block and the pacing of a polled queue.
#pragma once

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#endif

#include <functional>

// The line as the opener asks for it (OpenComConfig): the platform serves
// any protocol and so knows no line of its own; zeros are no line at all.
struct ComLineSettings {
    long baudRate = 0;
    int parity = 0;  // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int dataBits = 0;
    int stopBits = 0;

    // One byte's time on the line in milliseconds: start bit, data, parity,
    // stop bits.
    double byteMs() const {
        return baudRate > 0 ? 1000.0 * (1 + dataBits + (parity != 0 ? 1 : 0) + stopBits) / baudRate : 0;
    }
};

// Bytes the system holds for reading on a descriptor (a serial device's, a
// socket's), not yet taken in; 0 where that cannot be asked.
inline qint64 BytesUnreadOn(qintptr descriptor) {
#ifdef Q_OS_UNIX
    int bytes = 0;
    if (ioctl(static_cast<int>(descriptor), FIONREAD, &bytes) == 0 && bytes > 0) return bytes;
#else
    (void)descriptor;
#endif
    return 0;
}

class ComTransport {
public:
    virtual ~ComTransport() = default;

    // What the transport reports to the port that owns it, on the user
    // interface thread while events are processed: bytes arrived, and the
    // device is gone (the port closes at once on the first such report).
    struct Reports {
        std::function<void()> bytesArrived;
        std::function<void()> gone;
    };
    void setReports(Reports reports) { reports_ = std::move(reports); }

    // 0, or the negative code of rs232.h that says why it did not open.
    virtual int open(const ComLineSettings &settings) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // The bytes taken in so far; none is asked of the system here.
    virtual qint64 bytesAvailable() const = 0;
    virtual qint64 read(char *buffer, qint64 count) = 0;
    virtual qint64 peek(char *buffer, qint64 count) = 0;
    virtual void clearInput() = 0;  // also what the system holds

    // Queues bytes to send: the number queued, negative on failure.
    virtual qint64 write(const char *buffer, qint64 count) = 0;
    // Queued and not yet handed to the system.
    virtual qint64 bytesToWrite() const = 0;
    // Handed to the system and not yet sent.
    virtual qint64 bytesHeldBySystem() const { return 0; }
    virtual void clearOutput() = 0;  // also what the system holds

    // Takes in what arrives within waitMs, returning on the first bytes.
    // False when the wait is over and no more can come within it, so that a
    // read gives up at once instead of waiting out its clock; true when more
    // may yet come (the caller's clock ends the wait).
    virtual bool pull(int waitMs) = 0;
    // Waits up to waitMs until the queued bytes are handed on: false when
    // some are still queued.
    virtual bool drain(int waitMs) = 0;

    virtual bool setHardwareHandshake(bool on) = 0;

    // The receive notification wants to hear of arriving bytes only once
    // `count` wait in all; a transport that can hold back its wake-ups until
    // then does so (a paced line then wakes the program once a frame, not
    // once a byte). Called again whenever the bytes waiting may have changed.
    // `settingsRewritten`: the device's settings were written anew since.
    virtual void wakeWhenWaiting(qint64 count, bool settingsRewritten = false) {
        (void)count;
        (void)settingsRewritten;
    }

protected:
    void reportBytesArrived() {
        if (reports_.bytesArrived) reports_.bytesArrived();
    }
    void reportGone() {
        if (reports_.gone) reports_.gone();
    }

private:
    Reports reports_;
};
