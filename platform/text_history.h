// A bounded history of texts, each stamped with the local time it came:
// a ring that keeps the newest `capacity` texts and drops older ones.
// It knows nothing of what the texts mean; a window shows it (see
// text_history_window.h) and follows it through added().
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <vector>

struct TimedText {
    QDateTime time;  // local time, to the millisecond
    QString text;
};

class TextHistory : public QObject {
    Q_OBJECT
public:
    // A capacity below 1 is taken as 1.
    explicit TextHistory(int capacity);

    // Keeps text, stamped now; the oldest text goes when the ring is full.
    void Add(const QString &text);
    void Clear();

    int Capacity() const { return static_cast<int>(ring_.size()); }
    int Size() const { return size_; }
    // The i-th text, newest first (0 is the newest); i must be below Size().
    const TimedText &Newest(int i) const;

signals:
    void added(const TimedText &entry);
    void cleared();

private:
    std::vector<TimedText> ring_;
    int next_ = 0;  // where the next text goes
    int size_ = 0;
};
