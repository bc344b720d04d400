/*
 * An in-memory serial line: bytes put into a FakePort are read through whichever FakeTransport has
 * it open, and bytes written by the transport collect in the FakePort until taken. The two share
 * the FakePort's fields as friends, and its open_ pointer decides which transport owns the line.
 * AddFakePort registers a factory, so each opening gets a new transport on the same line, and the
 * counters carry on across openings.
 */
#include "platform/fake_port.h"

#include "platform/com_transport.h"
#include "platform/port_table.h"
#include "platform/rs232.h"

#include <QObject>

#include <algorithm>
#include <cstring>

class FakeTransport final : public ComTransport {
public:
    explicit FakeTransport(std::shared_ptr<FakePort> line) : line_(std::move(line)) {}
    ~FakeTransport() override { close(); }

    int open(const ComLineSettings &) override {
        // Also refuses a second open() on the transport that already holds the line.
        if (line_->open_) return kComCannotOpenPort;  // one opening at a time, as a device
        line_->open_ = this;
        return 0;
    }
    void close() override {
        // A transport whose open() was refused still runs close() from its destructor; without
        // this test it would throw away the owner's input and mark the line closed.
        if (line_->open_ != this) return;
        discardInput();
        line_->open_ = nullptr;
    }
    bool isOpen() const override { return line_->open_ == this; }

    qint64 bytesAvailable() const override { return isOpen() ? line_->input_.size() : 0; }
    qint64 read(char *buffer, qint64 count) override {
        // Zero or -1 from peek passes straight through, so a closed port or empty input changes
        // neither the queue nor the count.
        const qint64 n = peek(buffer, count);
        if (n > 0) {
            line_->input_.remove(0, n);
            line_->read_ += n;
        }
        return n;
    }
    qint64 peek(char *buffer, qint64 count) override {
        if (!isOpen()) return -1;
        // A negative count becomes 0 and a large one stops at what waits: asking for 10 with 4
        // waiting copies 4.
        const qint64 n = std::clamp<qint64>(count, 0, line_->input_.size());
        if (n > 0) std::memcpy(buffer, line_->input_.constData(), static_cast<std::size_t>(n));
        return n;
    }
    void clearInput() override { discardInput(); }

    // Written bytes are on the wire at once: nothing is ever queued.
    qint64 write(const char *buffer, qint64 count) override {
        if (!isOpen()) return -1;
        line_->written_.append(buffer, count);
        return count;
    }
    qint64 bytesToWrite() const override { return 0; }
    void clearOutput() override {}

    // Nothing arrives while the program waits here.
    bool pull(int) override { return false; }
    bool drain(int) override { return true; }
    bool setHardwareHandshake(bool) override { return true; }

    // Like a device's readiness, arriving bytes reach the port the next time
    // events are processed, once however many pieces came meanwhile.
    void arrived() {
        if (reportPending_) return;
        reportPending_ = true;
        QMetaObject::invokeMethod(
            &context_,
            [this] {
                // Cleared before reporting, so bytes put in during the report queue another one.
                reportPending_ = false;
                // The port may have been closed between the queuing and this call.
                if (isOpen()) reportBytesArrived();
            },
            Qt::QueuedConnection);
    }

private:
    void discardInput() {
        // Counted before the clear, which would make the size 0.
        line_->discarded_ += line_->input_.size();
        line_->input_.clear();
    }

    std::shared_ptr<FakePort> line_;
    QObject context_;  // pending reports go with the transport
    bool reportPending_ = false;
};

void FakePort::put(QByteArrayView bytes) {
    if (!open_ || bytes.isEmpty()) return;
    input_.append(bytes.data(), bytes.size());
    open_->arrived();
}

QByteArray FakePort::takeWritten() {
    QByteArray taken;
    taken.swap(written_);
    return taken;
}

std::shared_ptr<FakePort> AddFakePort(int number) {
    auto line = std::make_shared<FakePort>();
    // The lambda's copy of the pointer keeps the line alive between openings.
    SetMadePort(number, [line] { return std::make_unique<FakeTransport>(line); });
    return line;
}
