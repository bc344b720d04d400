// What the simulated sensor saw and sent, read from its --verbose log: each
// request with its data words and, when it went out as a whole frame, the
// answer's data words. The test marks where each of its cells begins with a
// request of a command the sensor does not know (kMarkerBase + cell), so
// that every request is told to the cell that wrote it, in the sensor's own
// order, however late its answer comes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "link/frame_codec.h"

constexpr int kMarkerBase = 200;  // above every command code the sensor knows
static_assert(kMarkerBase > protocol::kCalibration, "markers are no command of the sensor's");

struct SimExchange {
    int cell = -1;
    int command = -1;
    QList<int> request;
    bool answered = false;  // something went back (a frame, a block, or a part)
    QList<int> answer;      // data words of an answer frame that went out whole
};

// A request that marks the start of cell `cell`; the sensor logs it and does
// not answer.
inline QByteArray MarkerRequest(int cell) {
    std::uint16_t words[protocol::kDataWords] = {};
    QByteArray out(protocol::kFrameBytes, '\0');
    frame::Encode(reinterpret_cast<unsigned char *>(out.data()), protocol::kRequestSync,
                  static_cast<std::uint16_t>(kMarkerBase + cell), words);
    return out;
}

class SimExchanges {
public:
    // Takes more of the log; a line cut short waits for its rest.
    void take(const QByteArray &more) {
        pending_ += more;
        int end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            line(pending_.left(end));
            pending_.remove(0, end + 1);
        }
    }

    QList<SimExchange> ofCell(int cell) const {
        QList<SimExchange> out;
        for (const SimExchange &e : all_)
            if (e.cell == cell) out << e;
        return out;
    }

    void clear() {
        pending_.clear();
        all_.clear();
        cell_ = -1;
    }

private:
    static QList<int> WordsAfter(const QByteArray &line, const QByteArray &marker) {
        QList<int> words;
        const int at = line.indexOf(marker);
        if (at < 0) return words;
        for (const QByteArray &w : line.mid(at + marker.size()).trimmed().split(' ')) words << w.toInt();
        return words;
    }

    void line(const QByteArray &text) {
        const QByteArray rx = "sim: rx command ";
        if (text.startsWith(rx)) {
            const int command = text.mid(rx.size()).split(' ').value(0).toInt();
            if (command >= kMarkerBase) {
                cell_ = command - kMarkerBase;
                return;
            }
            all_ << SimExchange{cell_, command, WordsAfter(text, " words "), false, {}};
            return;
        }
        if (text.startsWith("sim: tx ") && !all_.isEmpty()) {
            all_.last().answered = true;
            all_.last().answer = WordsAfter(text, " words ");
        }
    }

    QByteArray pending_;
    QList<SimExchange> all_;
    int cell_ = -1;
};
