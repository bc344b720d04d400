// The exchange machine on a clock the test sets, without a line: the frame
// read from its sync word, the time-out by each answer rule, the line let
// settle after a time-out, trailing noise before a counted answer, and bytes
// of any kind never read past its buffers. And the machine as the window
// drives it: bytes left in the caller's queue until done with, a time-out
// the caller decides, frames nobody asked for.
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

// A caller's input queue: what is offered stays in it until the machine
// is done with it.
struct CallerQueue {
    QByteArray bytes;
    // Appends `more`, offers the whole queue at `now`, takes off what the
    // machine is done with; returns that count.
    int offer(ExchangeMachine &m, const QByteArray &more, double now) {
        bytes += more;
        const int done = m.Offer(reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()), now);
        if (done < 0 || done > bytes.size()) return -1;
        bytes.remove(0, done);
        return done;
    }
};

QByteArray Bytes(const Frame &f, int from = 0, int count = protocol::kFrameBytes) {
    return QByteArray(reinterpret_cast<const char *>(f.data()) + from, count);
}

// A request whose time-out its caller decides, written at `at`.
void CallersRequest(ExchangeMachine &m, double at) {
    MachineRequest r = RunRequest();
    r.limit = ExchangeMachine::kNever;
    Frame written;
    QVERIFY(m.Request(r, at));
    QVERIFY(m.TakeWrite(written));
}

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

    // Offered bytes stay in the caller's queue until the machine is done
    // with them: bytes before the sync word and a stray answer's go at
    // once, part of a frame stays until the rest is in, and what came after
    // an answer is left for the caller to drop.
    void offeredBytesStayQueuedUntilDoneWith_data() {
        QTest::addColumn<QString>("line");  // awaiting, stray owed, idle unasked, idle plain
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QList<int>>("done");  // by each offer
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("leftQueued");
        const QByteArray f = Bytes(AnswerFrame(protocol::kRunFrame, 321));
        const QByteArray noise("\x12\x00\x34", 3);
        QTest::newRow("awaiting: noise, then the frame in two pieces")
            << "awaiting" << QList<QByteArray>{noise + f.left(33), f.mid(33)} << QList<int>{3, 36} << true << 0;
        QTest::newRow("awaiting: a frame, bytes after it left queued")
            << "awaiting" << QList<QByteArray>{f + "\x01\x02\x03\x04"} << QList<int>{36} << true << 4;
        QTest::newRow("awaiting: part of a frame waits for the rest")
            << "awaiting" << QList<QByteArray>{f.left(35)} << QList<int>{0} << false << 35;
        QTest::newRow("stray owed: dropped as it comes")
            << "stray owed" << QList<QByteArray>{f.left(20), f.mid(20)} << QList<int>{20, 16} << false << 0;
        QTest::newRow("idle: a frame nobody asked for is taken")
            << "idle unasked" << QList<QByteArray>{"\x07" + f.left(35), f.mid(35)} << QList<int>{1, 36} << true << 0;
        QTest::newRow("idle: a plain machine keeps it for the next request")
            << "idle plain" << QList<QByteArray>{f} << QList<int>{0} << false << 36;
    }
    void offeredBytesStayQueuedUntilDoneWith() {
        QFETCH(QString, line);
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QList<int>, done);
        QFETCH(bool, answered);
        QFETCH(int, leftQueued);
        ExchangeMachine m(/*takesUnaskedFrames*/ line != "idle plain");
        if (line == "awaiting" || line == "stray owed") CallersRequest(m, 0.0);
        if (line == "stray owed") {
            m.GiveUp(1.6);
            QCOMPARE(m.TakeOutcome(), MachineOutcome::kTimedOut);
            QVERIFY(m.StrayAnswerOwed());
        }
        CallerQueue queue;
        MachineOutcome outcome = MachineOutcome::kNone;
        for (int i = 0; i < pieces.size(); ++i) {
            QCOMPARE(queue.offer(m, pieces[i], 1.7 + 0.01 * i), done[i]);
            if (outcome == MachineOutcome::kNone) outcome = m.TakeOutcome();
        }
        QCOMPARE(outcome, answered ? MachineOutcome::kAnswered : MachineOutcome::kNone);
        QCOMPARE(int(queue.bytes.size()), leftQueued);
        if (answered) {
            QCOMPARE(m.AnswerBytes(), protocol::kFrameBytes);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(m.Answer()), 36),
                     Bytes(AnswerFrame(protocol::kRunFrame, 321)));
        }
    }

    // The caller's own wait gives up: the rest of the answer is owed, the
    // part still in the caller's queue counted once, when it is offered
    // again; nothing is owed when the answer was taken already.
    void callersWaitGivesUp_data() {
        QTest::addColumn<QString>("before");  // what of the answer came before the time-out, and where
        QTest::addColumn<double>("written");
        // The answer's 20 bytes, then its other 16 at 1.62: whole, then quiet.
        QTest::newRow("fed to the machine") << "fed" << 1.62 + kQuietLine;
        // The 20 bytes offered again at 1.61 and the other 16 never: the
        // wait for it, then quiet (counted twice, the answer would seem
        // whole at 1.62 and the line quiet at 1.72).
        QTest::newRow("in the caller's queue") << "queued" << 1.6 + kStrayAnswerWait;
        QTest::newRow("taken already") << "taken" << -2.0;
    }
    void callersWaitGivesUp() {
        QFETCH(QString, before);
        QFETCH(double, written);
        const Frame late = AnswerFrame(protocol::kRunFrame, 8);
        ExchangeMachine m(/*takesUnaskedFrames*/ true);
        CallersRequest(m, 0.0);
        CallerQueue queue;
        if (before == "fed") m.Feed(late.data(), 20, 0.5);
        if (before == "queued") QCOMPARE(queue.offer(m, Bytes(late, 0, 20), 0.5), 0);
        if (before == "taken") {
            QCOMPARE(queue.offer(m, Bytes(late), 0.5), 36);
            QCOMPARE(m.TakeOutcome(), MachineOutcome::kAnswered);
        }
        m.Advance(100.0);  // the machine itself never times the request out
        QCOMPARE(m.TakeOutcome(), MachineOutcome::kNone);
        m.GiveUp(1.6);
        QCOMPARE(m.TakeOutcome(), before == "taken" ? MachineOutcome::kNone : MachineOutcome::kTimedOut);
        QCOMPARE(m.StrayAnswerOwed(), before != "taken");

        QVERIFY(m.Request(RunRequest(), 1.605));
        if (before == "queued") QCOMPARE(queue.offer(m, {}, 1.61), 20);
        if (before == "fed") m.Feed(late.data() + 20, 16, 1.62);
        QVERIFY2(qAbs(WriteTime(m, 10.0) - written) < 1e-6, qPrintable(QString("not written at %1").arg(written)));
        QCOMPARE(m.TakeOutcome(), MachineOutcome::kNone);  // the late answer never taken
    }

    // A request withdrawn owes nothing; a line gone settles at once; bytes
    // the caller dropped where no answer was owed tell of trailing noise.
    void requestEndsWithoutAnOutcome_data() {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("firmwareAtOnce");  // the counted request after it is written at once
        QTest::newRow("withdrawn after its write") << "withdrawn" << true;
        QTest::newRow("line gone while the stray answer settles") << "gone" << true;
        QTest::newRow("caller dropped bytes no request waited for") << "dropped" << false;
        QTest::newRow("caller dropped bytes of a stray answer") << "dropped stray" << true;
        QTest::newRow("caller dropped nothing") << "dropped none" << true;
    }
    void requestEndsWithoutAnOutcome() {
        QFETCH(QString, end);
        QFETCH(bool, firmwareAtOnce);
        ExchangeMachine m(/*takesUnaskedFrames*/ true);
        Frame written;
        CallersRequest(m, 0.0);
        if (end == "withdrawn") {
            m.Withdraw();
            QVERIFY(!m.Busy());
            QVERIFY(!m.AnswerAwaited());
            QVERIFY(!m.StrayAnswerOwed());
        } else if (end == "gone") {
            m.GiveUp(1.6);
            m.TakeOutcome();
            QVERIFY(m.Request(RunRequest(), 1.61));
            QVERIFY(!m.TakeWrite(written));
            m.LineGone(1.62);
            QVERIFY(m.TakeWrite(written));
            QVERIFY(!m.StrayAnswerOwed());
            m.Withdraw();
        } else {
            if (end == "dropped stray") {
                m.GiveUp(1.6);
                m.TakeOutcome();
            } else {
                QCOMPARE(m.Offer(AnswerFrame(protocol::kRunFrame, 1).data(), 36, 0.5), 36);
                QCOMPARE(m.TakeOutcome(), MachineOutcome::kAnswered);
            }
            m.InputDropped(end == "dropped none" ? 0 : 5);
        }
        QCOMPARE(m.TakeOutcome(), MachineOutcome::kNone);
        QVERIFY(m.Request(FirmwareRequest(), 5.0));
        QCOMPARE(WriteTime(m, 10.0, written), firmwareAtOnce ? -2.0 : 5.0 + kTrailQuiet + 1e-9);
        QCOMPARE(frame::CommandOf(written.data()), std::uint16_t(protocol::kFirmware));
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
