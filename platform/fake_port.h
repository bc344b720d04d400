// A port that is no device, for tests and fuzzers. The port functions of
// rs232.h serve it as they serve a serial device: what a test puts into its
// input is what ComPeek, ComRd and GetInQLen see, and is handed to the
// receive notification the same way (whenever at least the notify count
// waits, while events are processed); what the program writes is kept for
// the test to take out.
//
// Nothing arrives on it while the program waits in a port function (one
// thread: only the test puts bytes in), so such a wait ends at once: a ComRd
// short of bytes returns what there is without waiting out its time-out. A
// loop that polls GetInQLen is slowed as on any port.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

class FakePort {
public:
    // Bytes arrive on the line. While the port is closed they are lost, as
    // a closed device loses them.
    void put(QByteArrayView bytes);

    // What the program has written (ComWrt) since the last call, in order.
    QByteArray takeWritten();

    bool isOpen() const { return open_ != nullptr; }
    // Bytes put in and neither read nor flushed.
    qsizetype waiting() const { return input_.size(); }
    // Of the bytes put in, in all: those the program read, and those it
    // discarded (FlushInQ, or closing the port).
    qint64 bytesRead() const { return read_; }
    qint64 bytesDiscarded() const { return discarded_; }

private:
    friend class FakeTransport;
    class FakeTransport *open_ = nullptr;  // the transport of the open port
    QByteArray input_;
    QByteArray written_;
    qint64 read_ = 0;
    qint64 discarded_ = 0;
};

// Makes port `number` a fake port (SetMadePort, port_table.h) and returns
// it: the same FakePort for every opening of the port, until the number is
// given back (SetMadePort(number, {})) and the last opening is closed.
std::shared_ptr<FakePort> AddFakePort(int number);
