// The exchange machine on a clock the test sets, without a line: the frame
// read from its sync word, the time-out by each answer rule, the line let
// settle after a time-out, trailing noise before a counted answer, and bytes
// of any kind never read past its buffers.
#include "link/exchange_machine.h"
#include "link/frame_codec.h"

#include <QtTest>

#include <random>
#include <vector>

using namespace ravor;

namespace {
using Frame = std::array<unsigned char, protocol::kFrameBytes>;

Frame AnswerFrame(std::uint16_t command, std::uint16_t firstWord) {
    std::array<std::uint16_t, protocol::kDataWords> words{};
    words[0] = firstWord;
    Frame f;
    frame::Encode(f.data(), protocol::kAnswerSync, command, words.data());
    return f;
}

MachineRequest RunRequest(AnswerRule rule = AnswerRule::kLastPassCounts) {
    MachineRequest r;
    r.command = protocol::kRunFrame;
    r.words[0] = 7;
    r.limit = 1.5;
    r.rule = rule;
    return r;
}

MachineRequest FirmwareRequest() {
    MachineRequest r;
    r.command = protocol::kFirmware;
    r.limit = 2.0;
    r.countedBytes = 72;
    return r;
}

void Feed(ExchangeMachine &m, const std::vector<unsigned char> &bytes, double now) {
    m.Feed(bytes.data(), bytes.size(), now);
}
void Feed(ExchangeMachine &m, const Frame &f, double now) { m.Feed(f.data(), f.size(), now); }

// A request given up on at t = 0 (written at -2).
void TimedOutAtZero(ExchangeMachine &m) {
    Frame written;
    QVERIFY(m.Request(RunRequest(), -2.0));
    QVERIFY(m.TakeWrite(written));
    m.Advance(0.0);
    QCOMPARE(m.TakeOutcome(), MachineOutcome::kTimedOut);
}

// Advances to each deadline in turn until the next write is due (into
// `written`); returns its time (-2: due at once, -1: none by `until`).
double WriteTime(ExchangeMachine &m, double until, Frame &written) {
    for (int i = 0; i < 1000; ++i) {
        if (m.TakeWrite(written)) return -2;  // due at once: the caller's time
        const double next = m.NextDeadline();
        if (!(next <= until)) return -1;
        m.Advance(next);
        if (m.TakeWrite(written)) return next;
    }
    return -1;
}
}  // namespace

double WriteTime(ExchangeMachine &m, double until) {
    Frame written;
    return WriteTime(m, until, written);
}

class ExchangeMachineTest : public QObject {
    Q_OBJECT
private slots:
    void frameReadFromItsSyncWordInPieces() {
        ExchangeMachine m;
        QVERIFY(m.Request(RunRequest(), 0.0));
        QVERIFY(!m.Request(RunRequest(), 0.0));  // one request at a time
        Frame written;
        QVERIFY(m.TakeWrite(written));
        QVERIFY(!m.TakeWrite(written));  // once
        QCOMPARE(frame::SyncOf(written.data()), protocol::kRequestSync);
        QCOMPARE(frame::CommandOf(written.data()), std::uint16_t(protocol::kRunFrame));
        QCOMPARE(frame::GetWord(written.data() + 4, 0), std::uint16_t(7));

        // The tail of something earlier, then the answer in three pieces.
        const Frame answer = AnswerFrame(protocol::kRunFrame, 1234);
        Feed(m, std::vector<unsigned char>{0x12, 0x00, 0x34}, 0.01);
        m.Feed(answer.data(), 10, 0.02);
        QCOMPARE(m.TakeOutcome(), MachineOutcome::kNone);
        m.Feed(answer.data() + 10, 20, 0.03);
        m.Advance(0.03);
        QCOMPARE(m.TakeOutcome(), MachineOutcome::kNone);
        m.Feed(answer.data() + 30, 6, 0.04);
        QCOMPARE(m.TakeOutcome(), MachineOutcome::kAnswered);
        QCOMPARE(m.AnswerBytes(), protocol::kFrameBytes);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(m.Answer()), 36),
                 QByteArray(reinterpret_cast<const char *>(answer.data()), 36));
        QVERIFY(!m.Busy());
        QCOMPARE(m.NextDeadline(), ExchangeMachine::kNever);
    }

    // When the wait ends, by rule: an answer at the limit, or just past it
    // before the time was told.
    void timeOutByRule_data() {
        QTest::addColumn<int>("rule");
        QTest::addColumn<double>("answerAt");  // -1: none
        QTest::addColumn<double>("advanceAt");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("nextWriteAtOnce");  // nothing owed after it
        const int last = int(AnswerRule::kLastPassCounts), reached = int(AnswerRule::kLimitReached),
                  passed = int(AnswerRule::kLimitPassed);
        QTest::newRow("last pass counts: at the limit, not over") << last << -1.0 << 1.5 << false << false;
        QTest::newRow("last pass counts: answer past the limit counts") << last << 1.52 << 1.53 << true << true;
        QTest::newRow("last pass counts: past the limit, none") << last << -1.0 << 1.51 << false << false;
        QTest::newRow("limit reached: over at the limit") << reached << -1.0 << 1.5 << false << false;
        QTest::newRow("limit reached: answer before it") << reached << 1.49 << 1.5 << true << true;
        QTest::newRow("limit passed: not over at the limit") << passed << -1.0 << 1.5 << false << false;
        QTest::newRow("limit passed: answer past the limit is too late") << passed << 1.52 << 1.53 << false << true;
    }
    void timeOutByRule() {
        QFETCH(int, rule);
        QFETCH(double, answerAt);
        QFETCH(double, advanceAt);
        QFETCH(bool, answered);
        QFETCH(bool, nextWriteAtOnce);
        ExchangeMachine m;
        QVERIFY(m.Request(RunRequest(AnswerRule(rule)), 0.0));
        Frame written;
        QVERIFY(m.TakeWrite(written));
        if (answerAt >= 0) Feed(m, AnswerFrame(protocol::kRunFrame, 1), answerAt);
        m.Advance(advanceAt);
        const MachineOutcome outcome = m.TakeOutcome();
        const bool overAtLimit = rule == int(AnswerRule::kLimitReached);
        if (answerAt < 0 && advanceAt == 1.5 && !overAtLimit) {
            QCOMPARE(outcome, MachineOutcome::kNone);  // still waiting
            QVERIFY(m.NextDeadline() > 1.5);
            return;
        }
        QCOMPARE(outcome, answered ? MachineOutcome::kAnswered : MachineOutcome::kTimedOut);
        QVERIFY(m.Request(RunRequest(), advanceAt));
        QCOMPARE(m.TakeWrite(written), nextWriteAtOnce);
    }

    // After a time-out the next request is written only once the line has
    // settled: the late answer come whole and the line quiet, or the wait
    // for it over and the line quiet, or the longest wait over.
    void nextRequestWaitsForTheLineToSettle_data() {
        QTest::addColumn<QList<double>>("byteTimes");  // 12 bytes each, the late answer's 36 after three
        QTest::addColumn<double>("written");
        QTest::newRow("silent: the wait for it, then quiet") << QList<double>{} << kStrayAnswerWait;
        QTest::newRow("late answer whole, then quiet") << QList<double>{0.2, 0.21, 0.22} << 0.22 + kQuietLine;
        QTest::newRow("part of it, quiet after the wait") << QList<double>{0.45} << 0.45 + kQuietLine;
        QList<double> noisy;
        for (double t = 0.05; t < 4.0; t += 0.05) noisy << t;
        QTest::newRow("a line that never settles") << noisy << kStrayAnswerWaitMost;
    }
    void nextRequestWaitsForTheLineToSettle() {
        QFETCH(QList<double>, byteTimes);
        QFETCH(double, written);
        ExchangeMachine m;
        TimedOutAtZero(m);
        QVERIFY(m.Request(RunRequest(), 0.01));
        Frame probe;
        QVERIFY(!m.TakeWrite(probe));
        const Frame late = AnswerFrame(protocol::kRunFrame, 99);
        double at = -1;
        int piece = 0;
        for (double t : byteTimes) {
            while (at < 0 && m.NextDeadline() <= t) at = WriteTime(m, t);
            if (at >= 0) break;
            m.Feed(late.data() + (piece % 3) * 12, 12, t);
            ++piece;
        }
        if (at < 0) at = WriteTime(m, 10.0);
        QVERIFY(at > 0);
        QVERIFY2(qAbs(at - written) < 1e-6, qPrintable(QString("written at %1, not %2").arg(at).arg(written)));
        // The late answer was never taken for this request's.
        QCOMPARE(m.TakeOutcome(), MachineOutcome::kNone);
        const Frame answer = AnswerFrame(protocol::kRunFrame, 5);
        Feed(m, answer, at + 0.02);
        QCOMPARE(m.TakeOutcome(), MachineOutcome::kAnswered);
        QCOMPARE(frame::GetWord(m.Answer() + 4, 0), std::uint16_t(5));
    }

    // A counted answer: all that waits once its count has come; noise seen
    // after a frame is let end before its request; a time-out reads what
    // came and owes the rest.
    void countedAnswer() {
        ExchangeMachine m;
        QVERIFY(m.Request(RunRequest(), 0.0));
        Frame written;
        QVERIFY(m.TakeWrite(written));
        const Frame first = AnswerFrame(protocol::kRunFrame, 1);
        std::vector<unsigned char> answerAndNoise(first.begin(), first.end());
        for (unsigned char noise : {1, 2, 3}) answerAndNoise.push_back(noise);
        Feed(m, answerAndNoise, 0.02);
        QCOMPARE(m.TakeOutcome(), MachineOutcome::kAnswered);

        // The line has shown noise: the firmware request waits for quiet.
        QVERIFY(m.Request(FirmwareRequest(), 0.1));
        QVERIFY(!m.TakeWrite(written));
        Feed(m, std::vector<unsigned char>{9}, 0.11);
        m.Advance(0.125);
        QVERIFY(!m.TakeWrite(written));
        QCOMPARE(WriteTime(m, 1.0, written), 0.11 + kTrailQuiet + 1e-9);
        QCOMPARE(frame::CommandOf(written.data()), std::uint16_t(protocol::kFirmware));

        std::vector<unsigned char> text(72, 'v');
        Feed(m, std::vector<unsigned char>(text.begin(), text.begin() + 40), 0.2);
        QCOMPARE(m.TakeOutcome(), MachineOutcome::kNone);
        Feed(m, std::vector<unsigned char>(text.begin() + 40, text.end()), 0.25);
        QCOMPARE(m.TakeOutcome(), MachineOutcome::kAnswered);
        QCOMPARE(m.AnswerBytes(), 72);

        // A short one times out with what came; its rest is owed, so the
        // next request waits for the line.
        QVERIFY(m.Request(FirmwareRequest(), 1.0));
        QCOMPARE(WriteTime(m, 2.0), 1.0 + kTrailQuiet + 1e-9);  // the line is known for noise
        Feed(m, std::vector<unsigned char>(50, 'v'), 1.5);
        m.Advance(3.0);
        QCOMPARE(m.TakeOutcome(), MachineOutcome::kNone);
        m.Advance(3.1);
        QCOMPARE(m.TakeOutcome(), MachineOutcome::kTimedOut);
        QCOMPARE(m.AnswerBytes(), 50);
        QVERIFY(m.Request(RunRequest(), 3.11));
        QVERIFY(!m.TakeWrite(written));
    }

    void lineChangedEndsTheRequest() {
        ExchangeMachine m;
        TimedOutAtZero(m);
        QVERIFY(m.Request(RunRequest(), 0.01));  // settling
        m.LineChanged(/*samePortAgain*/ false);
        QVERIFY(!m.Busy());
        QCOMPARE(m.TakeOutcome(), MachineOutcome::kNone);
        QVERIFY(m.Request(RunRequest(), 0.02));
        Frame written;
        QVERIFY(m.TakeWrite(written));  // nothing owed on another port
    }

    // Bytes of any kind and length, in any pieces: the machine never reads
    // past its buffers and always ends each request with an outcome.
    void anyBytesEndEachRequest() {
        std::mt19937 random(20261217);
        ExchangeMachine m;
        double now = 0;
        for (int round = 0; round < 300; ++round) {
            MachineRequest r = round % 5 == 0 ? FirmwareRequest() : RunRequest(AnswerRule(round % 3));
            if (round % 7 == 0) r.countedBytes = 5000;  // more than a read takes
            QVERIFY(m.Request(r, now));
            MachineOutcome outcome = MachineOutcome::kNone;
            for (int step = 0; step < 10000 && outcome == MachineOutcome::kNone; ++step) {
                std::vector<unsigned char> bytes(random() % 2500);
                for (auto &b : bytes) b = random() % 4 == 0 ? 0xAA : static_cast<unsigned char>(random());
                Feed(m, bytes, now);
                Frame written;
                m.TakeWrite(written);
                now = std::min(m.NextDeadline(), now + 0.01 * (random() % 100));
                m.Advance(now);
                outcome = m.TakeOutcome();
            }
            QVERIFY(outcome != MachineOutcome::kNone);
            QVERIFY(m.AnswerBytes() >= 0 && m.AnswerBytes() <= ExchangeMachine::kInputBytes);
        }
    }
};

QTEST_GUILESS_MAIN(ExchangeMachineTest)
#include "test_exchange_machine.moc"
