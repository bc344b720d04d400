// The simulated sensor's fault options, command line and process life.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <csignal>

#include "sim_link.h"

namespace {

// These tests run the simulator as a separate process and judge it from outside: by the bytes on
// its serial device, its stdout and stderr, its exit code and the symbolic link it leaves or
// removes. Runs that must end on their own go through RunToEnd; the others hold a SimLink, which
// starts the process and exchanges requests with it. Each test starts its own simulator, so no
// state passes from one test to the next. Many checks are about timing: bytes that must have come
// by a moment, and silence that must last.
constexpr int kFrame = protocol::kFrameBytes;

// Runs the simulator to its end with args; it must end by itself.
struct Finished {
    // Stays -1 for a run that could not start, hung or crashed, so such a run matches none of the
    // codes 0, 1 and 2 that the tests expect.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Finished RunToEnd(const QStringList &args) {
    QProcess p;
    p.start(SimProcess::binary(), args);
    Finished f;
    // Also false when the program could not be started. After kill() the second wait lets the
    // process really end before the QProcess is destroyed.
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished();
        return f;
    }
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to -1.
    f.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    f.out = p.readAllStandardOutput();
    f.err = p.readAllStandardError();
    return f;
}

// Polls the condition about every 20 ms. It is tested before the clock, so one that already holds
// returns true without any wait, and it gets one more try after the last pause. qWait keeps the
// event loop running meanwhile, so QProcess can notice changes.
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 3000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) return false;
        QTest::qWait(20);
    }
    return true;
}

}  // namespace

class SimFaultsTest : public QObject {
    Q_OBJECT

private slots:
    // A slot ending in _data is no test itself: Qt Test calls it first, then runs the slot of the
    // same name once for each row. QFETCH finds columns by name and type at run time, so a
    // mismatch shows up only when the test runs.
    void wrappedAnswers_data();
    void wrappedAnswers();
    void mute_data();
    void mute();
    void mutedCommandStillActs();
    void echoSync_data();
    void echoSync();
    void hardwareCommandWord_data();
    void hardwareCommandWord();
    void firmwareLength_data();
    void firmwareLength();
    void splitSendsPieces();
    void lateAnswerStartsLate();
    void hangupAfterAnswers();
    void hangupMidAnswerAndReplug();
    void linkPointsAtDevice();
    void linkRefusesOtherFiles();
    void stopSignalsEndCleanly_data();
    void stopSignalsEndCleanly();
    void stopCutsQueuedWorkShort_data();
    void stopCutsQueuedWorkShort();
    void diagnostics_data();
    void diagnostics();
    void verboseLogsLineSpeed();
    void badOptions_data();
    void badOptions();
    void helpDocumentsEveryOption();
};

// Garbage before and extra bytes after an answer, and answers in pieces:
// the answer itself is byte for byte the plain sensor's.
void SimFaultsTest::wrappedAnswers_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("command");
    QTest::addColumn<QList<quint16>>("words");
    QTest::addColumn<int>("garbage");
    QTest::addColumn<int>("extra");
    const QList<quint16> echo{1, 2, 3, 0xFFFF};
    const QList<quint16> block{64, 0};
    QTest::newRow("garbage before echo") << QStringList{"--garbage", "5"} << 5 << echo << 5 << 0;
    QTest::newRow("garbage before firmware") << QStringList{"--garbage", "3"} << 7 << echo << 3 << 0;
    QTest::newRow("extra after echo") << QStringList{"--extra-bytes", "4"} << 5 << echo << 0 << 4;
    QTest::newRow("extra after video block") << QStringList{"--extra-bytes", "1"} << 9 << block << 0 << 1;
    QTest::newRow("both") << QStringList{"--garbage", "2", "--extra-bytes", "2"} << 10 << echo << 2 << 2;
    // A 36-byte frame in pieces of 7 is five full pieces and one of a single byte; with a pause of
    // 0 they follow each other directly.
    QTest::newRow("split without gap") << QStringList{"--split", "7:0"} << 5 << echo << 0 << 0;
    QTest::newRow("split run frame") << QStringList{"--split", "10:20"} << 8 << echo << 0 << 0;
    QTest::newRow("split video line") << QStringList{"--split", "100:5"} << 11 << QList<quint16>{} << 0 << 0;
}

void SimFaultsTest::wrappedAnswers() {
    QFETCH(QStringList, args);
    QFETCH(int, command);
    QFETCH(QList<quint16>, words);
    QFETCH(int, garbage);
    QFETCH(int, extra);
    // Both simulators get the same fixed object, because the answers to 8, 9 and 11 depend on what
    // is measured and are compared byte for byte.
    const QStringList scene{"--position", "500", "--diameter", "200"};
    SimLink plain;
    QVERIFY(plain.start(scene));
    // Command 7 answers with 72 bytes of text and 9 and 11 with video data, all without the
    // 36-byte frame of the other commands. A new row with another command needs its length here.
    const int plainSize = command == 7 ? 72 : command == 9 ? 128 : command == 11 ? 512 : kFrame;
    const QByteArray reference = plain.exchange(static_cast<quint16>(command), words, plainSize);
    // The reference sets the lengths expected below, so a short one must fail here rather than
    // make a short faulty answer look right.
    QCOMPARE(reference.size(), plainSize);

    SimLink faulty;
    QVERIFY(faulty.start(scene + args));
    const int total = garbage + reference.size() + extra;
    const QByteArray answer = faulty.exchange(static_cast<quint16>(command), words, total);
    QCOMPARE(answer.size(), total);
    // Reading exactly total bytes would not notice a surplus. For the row "both" that is 2 + 36 +
    // 2 = 40 bytes, then 150 ms of silence.
    QCOMPARE(faulty.readFor(150).size(), 0);
    // An answer frame begins with the byte 00 of its sync word 00AA, so garbage free of zeros
    // cannot be mistaken for the start of a frame.
    for (int i = 0; i < garbage; ++i) QVERIFY(answer[i] != '\0');
    QCOMPARE(answer.mid(garbage, reference.size()).toHex(), reference.toHex());
    // With extra at 0 both sides are empty and compare equal, so the rows without extra bytes need
    // no special case.
    QCOMPARE(answer.right(extra), QByteArray(extra, '\xEE'));
}

void SimFaultsTest::mute_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("answered");
    QTest::newRow("muted echo") << "5" << 5 << false;
    // Rows with an unlisted command guard against an option that silences more than it was told
    // to.
    QTest::newRow("others still answered") << "5" << 10 << true;
    QTest::newRow("list: first") << "2,10" << 2 << false;
    QTest::newRow("list: second") << "2,10" << 10 << false;
    QTest::newRow("list: not listed") << "2,10" << 4 << true;
    QTest::newRow("firmware") << "7" << 7 << false;
    QTest::newRow("all: run frame") << "all" << 8 << false;
    QTest::newRow("all: video") << "all" << 9 << false;
}

void SimFaultsTest::mute() {
    QFETCH(QString, list);
    QFETCH(int, command);
    QFETCH(bool, answered);
    SimLink link;
    QVERIFY(link.start({"--mute", list}));
    link.send(SimLink::request(static_cast<quint16>(command), {1}));
    // An answer is awaited up to 3 s, which it takes only when a busy
    // machine hands the terminal's bytes on late; silence is heard for a
    // quarter of a second.
    QCOMPARE(!link.read(1, answered ? 3000 : 250).isEmpty(), answered);
}

// Muting holds back the answer, not the effect. Command 6 stores the measured value in word 8 of
// the parameter set, and command 2 reads that set back.
void SimFaultsTest::mutedCommandStillActs() {
    SimLink link;
    QVERIFY(link.start({"--mute", "6", "--position", "500", "--diameter", "200"}));
    // Centre 500 and diameter 200 put the right edge at 500 + 200 / 2 = 600. The exact value read
    // here is what command 6 must store, so the object has to measure the same both times.
    const quint16 measured = DataWord(link.frameFor(8), 2);  // right edge, near 600
    QVERIFY(measured > 590 && measured < 610);
    link.send(SimLink::request(6));
    // Besides proving the silence, this keeps a wrongly sent answer from being taken for the
    // answer to command 2 below.
    QCOMPARE(link.readFor(200).size(), 0);
    QCOMPARE(DataWord(link.frameFor(2), 8), measured);
}

void SimFaultsTest::echoSync_data() {
    QTest::addColumn<QString>("hex");
    QTest::addColumn<quint16>("sync");
    QTest::newRow("1234") << "1234" << quint16(0x1234);
    QTest::newRow("swapped bytes") << "0xAA00" << quint16(0xAA00);
    // Zero has to count as a value that was given, not as a missing option.
    QTest::newRow("zero") << "0" << quint16(0);
    QTest::newRow("lower case") << "00ab" << quint16(0x00AB);
}

void SimFaultsTest::echoSync() {
    QFETCH(QString, hex);
    QFETCH(quint16, sync);
    SimLink link;
    QVERIFY(link.start({"--echo-sync", hex}));
    const QByteArray echo = link.frameFor(5, {7, 8});
    QCOMPARE(WordOf(echo, 0), sync);
    // The second data word still in its place shows that only the sync word was replaced and
    // nothing shifted.
    QCOMPARE(DataWord(echo, 1), quint16(8));
    QCOMPARE(WordOf(link.frameFor(10), 0), quint16(0x00AA));  // only the echo is affected
}

void SimFaultsTest::hardwareCommandWord_data() {
    QTest::addColumn<int>("command");
    QTest::newRow("9") << 9;
    QTest::newRow("0") << 0;
    QTest::newRow("0xFFFF") << 0xFFFF;
}

void SimFaultsTest::hardwareCommandWord() {
    QFETCH(int, command);
    SimLink link;
    // The value is passed in decimal, so the last row sends 65535, the largest a 16-bit word can
    // hold.
    QVERIFY(link.start({"--hw-command", QString::number(command)}));
    const QByteArray answer = link.frameFor(10);
    QCOMPARE(int(WordOf(answer, 1)), command);
    // The parentheses around the list keep its commas from splitting the macro's arguments.
    QCOMPARE(DataWords(answer).mid(0, 4), (QList<quint16>{1, 1024, 30, 100}));
    QCOMPARE(WordOf(link.frameFor(2), 1), quint16(2));  // other answers keep their word
}

// The lengths lie on both sides of the usual 72 bytes. The text has 10 characters, so 40 and 71
// cut only zero padding, while 73 and 1024 go past the field.
void SimFaultsTest::firmwareLength_data() {
    QTest::addColumn<int>("length");
    QTest::newRow("none") << 0;
    QTest::newRow("short") << 40;
    QTest::newRow("one short") << 71;
    QTest::newRow("one over") << 73;
    QTest::newRow("long") << 1024;
}

void SimFaultsTest::firmwareLength() {
    QFETCH(int, length);
    const QByteArray text = "firmware X";
    const QByteArray full = text + QByteArray(72 - text.size(), '\0');
    SimLink link;
    QVERIFY(link.start({"--firmware", QString::fromLatin1(text), "--firmware-length", QString::number(length)}));
    link.send(SimLink::request(7));
    QByteArray answer = link.read(length);
    // Collects whatever comes beyond the requested length, so that the size check catches an
    // answer that is too long as well as one too short.
    answer += link.readFor(150);
    QCOMPARE(answer.size(), length);
    // left() stops at the end of the data, so one line serves both cases: at 40 it compares 40
    // bytes, at 73 the whole 72-byte field.
    QCOMPARE(answer.left(72), full.left(length));
    // Beyond the field there are only zeros: none to check up to 72, one at 73, and 952 at 1024.
    QCOMPARE(answer.mid(72), QByteArray(qMax(0, length - 72), '\0'));
}

// Pieces of 10 bytes half a second apart: a moment after the first piece
// only those 10 bytes are there.
void SimFaultsTest::splitSendsPieces() {
    SimLink link;
    QVERIFY(link.start({"--split", "10:500"}));
    link.send(SimLink::request(5, {9}));
    QByteArray answer = link.read(1);
    QVERIFY(!answer.isEmpty());
    // Together with the 50 ms read below this stays well inside the 500 ms pause, so a second
    // piece here would mean that the pause was not kept.
    QTest::qWait(150);
    answer += link.readFor(50);
    QCOMPARE(answer.size(), 10);
    // The other 26 bytes come as pieces of 10, 10 and 6, so this read has to last through three
    // pauses.
    answer += link.read(kFrame - answer.size());
    QCOMPARE(answer.size(), kFrame);
    QCOMPARE(DataWord(answer, 0), quint16(9));
}

void SimFaultsTest::lateAnswerStartsLate() {
    SimLink link;
    QVERIFY(link.start({"--late", "800"}));
    link.send(SimLink::request(5, {3}));
    // Only 250 of the 800 ms are listened to, which leaves a slow machine a wide margin before the
    // answer is due.
    QCOMPARE(link.readFor(250).size(), 0);
    const QByteArray answer = link.read(kFrame);
    QCOMPARE(answer.size(), kFrame);
    QCOMPARE(DataWord(answer, 0), quint16(3));
}

void SimFaultsTest::hangupAfterAnswers() {
    SimLink link;
    const QString linkPath = link.tempPath("ttySENSOR");
    QVERIFY(link.start({"--hangup-after", "2", "--link", linkPath}));
    QVERIFY(QFileInfo(linkPath).isSymLink());
    // If this request counted, the line would hang up after the first echo and the second one
    // below would be missing.
    link.send(SimLink::request(1, DefaultParameters()));  // not an answer: does not count
    QCOMPARE(link.frameFor(5).size(), kFrame);
    QCOMPARE(link.frameFor(5).size(), kFrame);
    // Unplugged: the device and the link go away, reading gives end of line.
    QVERIFY(WaitUntil([&] { return !QFile::exists(link.path()) && !QFileInfo(linkPath).isSymLink(); }));
    char c;
    // On a line that is open but idle, a non-blocking read fails with EAGAIN; that must not pass
    // for a line that has ended.
    QVERIFY(::read(link.fd(), &c, 1) <= 0 && errno != EAGAIN);
    // A hang-up without --replug-after does not end the process; it stays until the signal below
    // and then exits with 0.
    QCOMPARE(link.sim().process().state(), QProcess::Running);
    link.sim().process().terminate();
    QVERIFY(link.sim().process().waitForFinished(3000));
    QCOMPARE(link.sim().process().exitCode(), 0);
}

// Cut in the middle of the second answer: its first bytes arrive, then the
// line ends; the adapter comes back at the same link path as a new device,
// answers there, and hangs up again after as many answers.
void SimFaultsTest::hangupMidAnswerAndReplug() {
    SimLink link;
    const QString linkPath = link.tempPath("ttySENSOR");
    QVERIFY(link.start({"--hangup-after", "2", "--hangup-cut", "10", "--replug-after", "300", "--link", linkPath}));
    QCOMPARE(link.frameFor(5, {7}).size(), kFrame);
    link.send(SimLink::request(5, {8}));
    // Asks for a whole frame although 10 bytes are due, so that an uncut answer would show up as
    // too long.
    const QByteArray cut = link.read(kFrame, 1000);
    // High bytes come first: sync 00AA, command 0005, data word 0 with the 8 that was sent, then
    // words 1 and 2, both zero.
    QCOMPARE(cut.toHex(), QByteArray("00aa0005000800000000"));  // the echo's first 10 bytes
    // The link is away for only about 300 ms, which the 20 ms polling can catch. This works only
    // if the read above comes back when the line ends instead of using up its 1000 ms.
    QVERIFY(WaitUntil([&] { return !QFileInfo(linkPath).isSymLink(); }));
    char c;
    QVERIFY(::read(link.fd(), &c, 1) <= 0 && errno != EAGAIN);

    // Plugged in again: the link points at a device that answers.
    QVERIFY(WaitUntil([&] { return QFileInfo(linkPath).isSymLink(); }));
    // The old descriptor belongs to the device that is gone, so the new one has to be opened
    // through the link.
    SimLink again;
    QVERIFY(again.attach(linkPath));
    QCOMPARE(DataWord(again.frameFor(5, {9}), 0), quint16(9));
    again.send(SimLink::request(10));
    // The second answer since the replug is cut at 10 bytes again: the count has started afresh,
    // and the cut is not a one-time event.
    QCOMPARE(again.read(kFrame, 1000).size(), 10);
    QVERIFY(WaitUntil([&] { return !QFileInfo(linkPath).isSymLink(); }));
    QCOMPARE(link.sim().process().state(), QProcess::Running);
}

void SimFaultsTest::linkPointsAtDevice() {
    SimLink link;
    const QString linkPath = link.tempPath("ttyVIVOZI");
    // A dangling link makes QFile::exists() false although the name is taken. The simulator has to
    // replace it rather than fail on it.
    QVERIFY(QFile::link("/nonexistent/old-device", linkPath));  // left over from an earlier run
    QVERIFY(link.start({"--link", linkPath}));
    QCOMPARE(QFileInfo(linkPath).symLinkTarget(), link.path());
    QCOMPARE(link.frameFor(5).size(), kFrame);
    link.close();
    QVERIFY(!QFileInfo(linkPath).isSymLink());
}

void SimFaultsTest::linkRefusesOtherFiles() {
    QTemporaryDir dir;
    const QString plainFile = dir.filePath("regular");
    QFile f(plainFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("keep me");
    f.close();
    // A path that holds something other than a symbolic link ends the run with 1; code 2 is kept
    // for options that are wrong in themselves.
    const Finished refused = RunToEnd({"--unpaced", "--link", plainFile});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY(refused.err.contains("not a symbolic link"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Checks the content, as a file that was truncated or made anew would still exist under the
    // same name.
    QCOMPARE(f.readAll(), QByteArray("keep me"));

    // A missing folder for the link is not created; the run fails with a single line on stderr.
    const Finished noFolder = RunToEnd({"--link", dir.filePath("missing/ttyX")});
    QCOMPARE(noFolder.exitCode, 1);
    QCOMPARE(noFolder.err.count('\n'), 1);
}

void SimFaultsTest::stopSignalsEndCleanly_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void SimFaultsTest::stopSignalsEndCleanly() {
    QFETCH(int, signal);
    SimLink link;
    const QString linkPath = link.tempPath("ttyS");
    QVERIFY(link.start({"--link", linkPath}, false));  // paced
    link.send(SimLink::request(11));  // a long answer on its way
    // Waits for the first byte, so that the signal arrives while the 512-byte answer is still
    // being sent.
    QVERIFY(!link.read(1).isEmpty());
    ::kill(static_cast<pid_t>(link.sim().process().processId()), signal);
    QVERIFY(link.sim().process().waitForFinished(3000));
    // A process killed by an unhandled signal would be reported as CrashExit, so this shows that
    // the simulator caught it and left in order.
    QCOMPARE(link.sim().process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(link.sim().process().exitCode(), 0);
    QVERIFY(!QFileInfo(linkPath).isSymLink());
}

// A stop signal ends the simulator at once, whatever it was busy with:
// hundreds of requests waiting for their answers (seconds of line time), an
// answer held back, or pauses between an answer's pieces. It ends in a few
// milliseconds; the bound here only tells a prompt stop from one that
// works off its queue first.
void SimFaultsTest::stopCutsQueuedWorkShort_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("signal");
    QTest::newRow("queued requests, SIGTERM") << QStringList() << int(SIGTERM);
    QTest::newRow("queued requests, SIGINT") << QStringList() << int(SIGINT);
    QTest::newRow("late answer") << QStringList{"--late", "10000"} << int(SIGTERM);
    // One 512-byte answer in pieces of 4 has 127 pauses of 2 s, over four minutes, so a stop that
    // waits for the answer's end cannot pass.
    QTest::newRow("answer in pieces") << QStringList{"--split", "4:2000"} << int(SIGTERM);
}

void SimFaultsTest::stopCutsQueuedWorkShort() {
    QFETCH(QStringList, args);
    QFETCH(int, signal);
    SimLink link;
    const QString linkPath = link.tempPath("ttyS");
    QVERIFY(link.start(args + QStringList{"--link", linkPath}, false));  // paced
    QByteArray queued;
    for (int i = 0; i < 30; ++i) queued += SimLink::request(11);  // 512 bytes each
    for (int i = 0; i < 300; ++i) queued += SimLink::request(8);
    link.send(queued);  // about 16 s of answers at 19200 baud
    // Gives the simulator time to take in the queue and start answering; a signal sent at once
    // might find it idle.
    QTest::qWait(200);
    QProcess &p = link.sim().process();
    QElapsedTimer clock;
    clock.start();
    ::kill(static_cast<pid_t>(p.processId()), signal);
    // Waits longer than the 1000 ms bound, so that a slow stop fails below with the time it took.
    QVERIFY(p.waitForFinished(5000));
    const qint64 took = clock.elapsed();
    QVERIFY2(took < 1000, qPrintable(QString("ended %1 ms after the signal").arg(took)));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(!QFileInfo(linkPath).isSymLink());
    // Fewer bytes than the 30 video lines alone amount to (15360) shows that the queue was
    // dropped, not sent out in a hurry.
    QVERIFY(link.readFor(100).size() < 30 * 512);
}

// Quiet apart from the device path; --verbose gives one stderr line for
// every request and every answer.
void SimFaultsTest::diagnostics_data() {
    QTest::addColumn<bool>("verbose");
    QTest::newRow("quiet") << false;
    QTest::newRow("verbose") << true;
}

void SimFaultsTest::diagnostics() {
    QFETCH(bool, verbose);
    SimLink link;
    QVERIFY(link.start(verbose ? QStringList{"--verbose"} : QStringList{}));
    QCOMPARE(link.frameFor(5).size(), kFrame);
    link.send(SimLink::request(1, DefaultParameters()));  // no answer
    QCOMPARE(link.frameFor(10).size(), kFrame);
    // The simulator has to end before its stderr is read, or the last lines could be missing.
    link.close();
    QProcess &p = link.sim().process();
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(p.readAllStandardOutput(), QByteArray());  // the path line was taken at start
    const QList<QByteArray> lines = p.readAllStandardError().split('\n');
    auto count = [&lines](const QByteArray &what) {
        return std::count_if(lines.begin(), lines.end(), [&](const QByteArray &l) { return l.contains(what); });
    };
    // The space at the end matters: without it "command 1" would also match the lines of command
    // 10.
    QCOMPARE(count("rx command 5 "), verbose ? 1 : 0);
    QCOMPARE(count("tx command 5 "), verbose ? 1 : 0);
    QCOMPARE(count("rx command 1 "), verbose ? 1 : 0);
    QCOMPARE(count("command 1 RAM set written, no answer"), verbose ? 1 : 0);
    QCOMPARE(count("rx command 10 "), verbose ? 1 : 0);
    QCOMPARE(count("tx command 10 "), verbose ? 1 : 0);
    // Splitting empty output yields one empty element, so this list means that stderr got nothing
    // at all.
    if (!verbose) QCOMPARE(lines, QList<QByteArray>{QByteArray()});
}

// Whoever has the device open may set its speed (a device server in front
// of it does): --verbose logs the speed at the first request and at every
// request after a change, never for a request at the same speed.
void SimFaultsTest::verboseLogsLineSpeed() {
    SimLink link;
    QVERIFY(link.start({"--verbose"}));
    // Reads the current settings first, because tcsetattr writes them all and only the speed
    // should change. A failing QCOMPARE in here leaves just the lambda: the test is marked as
    // failed but runs on.
    auto setSpeed = [&link](speed_t speed) {
        termios t{};
        QCOMPARE(tcgetattr(link.fd(), &t), 0);
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
        QCOMPARE(tcsetattr(link.fd(), TCSANOW, &t), 0);
    };
    // Five requests give three log lines: the first 19200, the change to 9600 and the change back.
    // Each echo is awaited before the next change, so that every request is seen at its own speed.
    for (const speed_t speed : {B19200, B19200, B9600, B9600, B19200}) {
        setSpeed(speed);
        QCOMPARE(link.frameFor(5).size(), kFrame);
    }
    link.close();
    QList<QByteArray> logged;
    for (const QByteArray &line : link.sim().process().readAllStandardError().split('\n'))
        if (line.contains("line speed")) logged << line;
    QCOMPARE(logged, (QList<QByteArray>{"sim: line speed 19200 baud", "sim: line speed 9600 baud",
                                        "sim: line speed 19200 baud"}));
}

void SimFaultsTest::badOptions_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("unknown option") << QStringList{"--speed", "9600"};
    QTest::newRow("stray argument") << QStringList{"/dev/ttyS0"};
    QTest::newRow("missing value") << QStringList{"--pixels"};
    QTest::newRow("not a number") << QStringList{"--diameter", "wide"};
    QTest::newRow("trailing text") << QStringList{"--pixels", "1024px"};
    QTest::newRow("pixels out of range") << QStringList{"--pixels", "0"};
    QTest::newRow("negative count") << QStringList{"--garbage", "-1"};
    // 600 is a valid position on a longer line, so the options have to be checked against each
    // other and not only one by one.
    QTest::newRow("position beyond the line") << QStringList{"--pixels", "512", "--position", "600"};
    QTest::newRow("firmware too long") << QStringList{"--firmware", QString(72, 'x')};
    // One more than the 1024 that firmwareLength() uses as a valid length.
    QTest::newRow("firmware length too big") << QStringList{"--firmware-length", "1025"};
    QTest::newRow("split without pause") << QStringList{"--split", "10"};
    QTest::newRow("split of zero bytes") << QStringList{"--split", "0:10"};
    QTest::newRow("mute list with junk") << QStringList{"--mute", "5,x"};
    QTest::newRow("mute list with empty item") << QStringList{"--mute", "5,,6"};
    QTest::newRow("echo sync not hex") << QStringList{"--echo-sync", "GG"};
    QTest::newRow("echo sync too wide") << QStringList{"--echo-sync", "12345"};
    QTest::newRow("hangup after 0") << QStringList{"--hangup-after", "0"};
    // This row and the replug rows below hold values that are fine alone but need another option
    // to have a meaning.
    QTest::newRow("cut without hang-up") << QStringList{"--hangup-cut", "5"};
    QTest::newRow("replug without link")
        << QStringList{"--hangup-after", "1", "--replug-after", "100"};
    QTest::newRow("replug without hang-up") << QStringList{"--replug-after", "100", "--link", "/tmp/x"};
    QTest::newRow("negative replug pause") << QStringList{"--hangup-after", "1", "--replug-after", "-1"};
    QTest::newRow("empty link") << QStringList{"--link="};
    QTest::newRow("huge number") << QStringList{"--late", "99999999999999999999"};
    QTest::newRow("no sensors") << QStringList{"--sensors", "0"};
    QTest::newRow("too many sensors") << QStringList{"--sensors", "1001"};
    QTest::newRow("sensors not a number") << QStringList{"--sensors", "few"};
    // A single path cannot serve several sensors; with more than one it has to contain %n, which
    // becomes the sensor's number.
    QTest::newRow("one link for many") << QStringList{"--sensors", "3", "--link", "/tmp/ttyS"};
    QTest::newRow("one EEPROM file for many") << QStringList{"--sensors", "2", "--eeprom", "/tmp/e.dat"};
}

void SimFaultsTest::badOptions() {
    QFETCH(QStringList, args);
    // If a bad option were accepted, the simulator would keep serving and RunToEnd would stop it
    // after 5 s with -1, so the row fails instead of hanging.
    const Finished f = RunToEnd(args);
    QCOMPARE(f.exitCode, 2);
    QCOMPARE(f.out, QByteArray());  // no device was opened
    QCOMPARE(f.err.count('\n'), 1);
    QVERIFY(f.err.startsWith("vivozi-sensor-sim: "));
}

void SimFaultsTest::helpDocumentsEveryOption() {
    // Help has to win over the other options and end the run with 0 instead of opening a device.
    const Finished f = RunToEnd({"--unpaced", "--help"});
    QCOMPARE(f.exitCode, 0);
    // "--firmware " ends in a space because contains() would otherwise find it inside
    // "--firmware-length" even if the option itself were not documented.
    for (const char *option :
         {"--sensors", "--link", "--unpaced", "--verbose", "--pixels", "--diameter", "--position", "--drift",
          "--period", "--noise", "--seed", "--ccd-type", "--resolution", "--board", "--firmware ",
          "--eeprom", "--mute", "--echo-sync", "--hw-command", "--firmware-length", "--extra-bytes",
          "--split", "--garbage", "--late", "--hangup-after", "--hangup-cut", "--replug-after", "--help"})
        QVERIFY2(f.out.contains(option), option);
    QVERIFY(f.out.contains("Command 11"));
    QVERIFY(f.out.contains("all sixteen data words zero"));
}

QTEST_GUILESS_MAIN(SimFaultsTest)
#include "test_sim_faults.moc"
