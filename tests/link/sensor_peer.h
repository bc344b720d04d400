// A scripted sensor on a thread of its own (it also answers while the
// program waits without processing events), opened as the program's port 1
// as the program opens a port, and what the tests of the link's exchanges
// with it share: answers, distinct video samples, the request check.
#pragma once

#include "link/com232.h"
#include "platform/rs232.h"
#include "platform/utility.h"
#include "support/open_port.h"
#include "support/panel_fixture.h"
#include "support/pty_peer.h"
#include "support/threaded_pty_peer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtTest>

#include <memory>

namespace sensor_peer {
using namespace ravor;

constexpr quint16 kAnswerSync = 0x00AA;

inline const QString kBefore = QStringLiteral("status before the read");

inline QByteArray EchoAnswer() { return AnswerFrame(kAnswerSync, 5, {1, 2, 3}); }

// A sensor that answers `command` with `reply` and the echo as a sensor does.
inline ThreadedPtyPeer::Script Answering(int command, QByteArray reply) {
    return [command, reply](const QByteArray &request) {
        const int asked = WordAt(request, 2);
        if (asked == 5) return EchoAnswer();
        return asked == command ? reply : QByteArray();
    };
}

// Distinct samples whose two bytes differ, so that a byte-order slip shows.
inline quint16 Sample(int k) { return static_cast<quint16>(0x0300 + 7 * k); }

inline QByteArray SampleBytes(int count) {
    QByteArray bytes;
    for (int k = 0; bytes.size() < count; ++k) {
        bytes.append(static_cast<char>(Sample(k) >> 8));
        bytes.append(static_cast<char>(Sample(k) & 0xFF));
    }
    return bytes.left(count);
}

inline QByteArray ZeroPadded(const QByteArray &text, int size) { return text + QByteArray(size - text.size(), '\0'); }

inline void FillPp() {
    for (int i = 0; i < PNUM; ++i) pp[i] = static_cast<unsigned short>(0x1100 + 3 * i);
}

inline void CheckRequest(const QByteArray &request, int command, const QList<quint16> &words) {
    QCOMPARE(request.size(), 36);
    QCOMPARE(WordAt(request, 0), quint16(0x0055));
    QCOMPARE(int(WordAt(request, 2)), command);
    for (int i = 0; i < PNUM; ++i) QCOMPARE(WordAt(request, 4 + 2 * i), words.value(i));
}

inline QList<quint16> PpWords() {
    QList<quint16> words;
    for (int i = 0; i < PNUM; ++i) words << pp[i];
    return words;
}

// The peer as port 1; close() leaves the line as the program leaves a
// closed port.
struct SensorLine {
    std::unique_ptr<ThreadedPtyPeer> peer;

    void open(ThreadedPtyPeer::Script script, int delayMs = 0) {
        peer = std::make_unique<ThreadedPtyPeer>(std::move(script), delayMs);
        QVERIFY(peer->isOpen());
        UsePorts({peer->path()});
        com = 1;
        QCOMPARE(OpenPortAsProgram(com), 0);
    }
    void close() {
        SetTimerSource({});
        CloseCom(1);
        CloseCom(2);
        LineChanged();
        peer.reset();
    }
};

}  // namespace sensor_peer
using namespace sensor_peer;
