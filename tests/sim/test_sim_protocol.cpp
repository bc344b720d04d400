// The simulated sensor's answer to every command, over its pseudo-terminal.
#include <QFile>
#include <QtTest>

#include "sim_link.h"

namespace {

// Length of the ordinary answer: sync word, command word and data words. Command 7 (72 bytes),
// command 9 (128) and command 11 with all-zero words (512) answer with bare data instead, so their
// tests pass the length themselves.
constexpr int kFrame = protocol::kFrameBytes;

// The sensor's set with the evaluation fields set as a case needs.
QList<quint16> ParameterSet(quint16 eMode, quint16 eBeg = 1, quint16 eEnd = 1024,
                            quint16 slope = 4200, quint16 intersect = 9950) {
    // Starting from the complete default set lets a test compare a whole answer with this list,
    // not just the words it changed. The indices count data words from 0, without the sync and
    // command words.
    QList<quint16> p = DefaultParameters();
    p[5] = eMode;
    p[6] = eBeg;
    p[7] = eEnd;
    p[12] = slope;
    p[13] = intersect;
    return p;
}

// Asserts that nothing (more) arrives for a while.
#define EXPECT_SILENCE(link) QCOMPARE((link).readFor(200).toHex(), QByteArray())

}  // namespace

// Qt Test runs the private slots in order of declaration and calls a slot's _data function first;
// the slot then runs once per row and fetches the columns by name. Each test body starts its own
// SimLink, so parameters, extremes and calibration mode do not carry over from one row to the
// next.
class SimProtocolTest : public QObject {
    Q_OBJECT

private slots:
    void echoRepeatsWords_data();
    void echoRepeatsWords();
    void hardwareDescription_data();
    void hardwareDescription();
    void parameterWriteThenRead_data();
    void parameterWriteThenRead();
    void eepromSurvivesRestart();
    void damagedEepromFileMeansFactorySet_data();
    void damagedEepromFileMeansFactorySet();
    void defaultEepromFileFollowsStateHome();
    void teachTakesMeasuredValue();
    void firmwareText_data();
    void firmwareText();
    void runFrameFollowsModel_data();
    void runFrameFollowsModel();
    void analogExtremesTrackedAndReset();
    void videoBlocksComeFromOneLine_data();
    void videoBlocksComeFromOneLine();
    void command11Rule_data();
    void command11Rule();
    void calibrationSubCodes_data();
    void calibrationSubCodes();
    void calibrationModeMeasuresWidth();
    void unknownCommandsUnanswered_data();
    void unknownCommandsUnanswered();
    void resynchronises_data();
    void resynchronises();
    void driftMovesObject();
    void seedRepeatsNoise_data();
    void seedRepeatsNoise();
    void pacedExchangeCarriesSameAnswer();
};

void SimProtocolTest::echoRepeatsWords_data() {
    QTest::addColumn<QList<quint16>>("words");
    QTest::newRow("zeros") << QList<quint16>(16, 0);
    QTest::newRow("parameter set") << DefaultParameters();
    // The data holds 0x00AA, the same value as the answer's sync word, so a payload that looks
    // like the start of a frame must come back unchanged. 0xFFFF, 0x8000 and 0x7FFF would show a
    // sign or truncation error.
    QTest::newRow("high bits") << QList<quint16>{0xFFFF, 0x8000, 0x7FFF, 0x00AA, 0x5500, 1, 2, 3,
                                                 4, 5, 6, 7, 8, 9, 0xFF00, 0x00FF};
}

void SimProtocolTest::echoRepeatsWords() {
    QFETCH(QList<quint16>, words);
    SimLink link;
    QVERIFY(link.start());
    const QByteArray answer = link.frameFor(5, words);
    QCOMPARE(answer.size(), kFrame);
    QCOMPARE(WordOf(answer, 0), quint16(0x00AA));
    QCOMPARE(WordOf(answer, 1), quint16(5));
    QCOMPARE(DataWords(answer), words);
    // Listening on for 200 ms shows that the echo is one frame with nothing trailing it.
    EXPECT_SILENCE(link);
}

void SimProtocolTest::hardwareDescription_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QList<quint16>>("expected");
    // The four words are CCD type, pixel count, resolution and board, in that order, whatever the
    // order of the options on the command line.
    QTest::newRow("defaults") << QStringList{} << QList<quint16>{1, 1024, 30, 100};
    QTest::newRow("restricted 1280 line")
        << QStringList{"--ccd-type", "103", "--pixels", "1280", "--resolution", "7", "--board", "400"}
        << QList<quint16>{103, 1280, 7, 400};
    // Resolution is left out here, so its default of 30 must appear beside the three given values.
    // Board 0 must be reported as 0 and not be taken for a missing option.
    QTest::newRow("board 0") << QStringList{"--board", "0", "--pixels", "512", "--ccd-type", "3"}
                             << QList<quint16>{3, 512, 30, 0};
}

void SimProtocolTest::hardwareDescription() {
    QFETCH(QStringList, args);
    QFETCH(QList<quint16>, expected);
    SimLink link;
    QVERIFY(link.start(args));
    // The filler is non-zero on purpose: the twelve words after the description must be 0, which
    // would fail if the request's words were copied into the answer.
    const QByteArray answer = link.frameFor(10, QList<quint16>(16, 0x1111));
    QCOMPARE(answer.size(), kFrame);
    QCOMPARE(WordOf(answer, 0), quint16(0x00AA));
    QCOMPARE(WordOf(answer, 1), quint16(10));
    QList<quint16> all = expected;
    while (all.size() < 16) all << 0;
    QCOMPARE(DataWords(answer), all);
}

void SimProtocolTest::parameterWriteThenRead_data() {
    QTest::addColumn<int>("writeCommand");
    QTest::addColumn<int>("readCommand");
    QTest::addColumn<int>("otherReadCommand");
    // Command 3 writes the EEPROM only: RAM keeps its set.
    QTest::newRow("RAM") << 1 << 2 << 4;
    QTest::newRow("EEPROM") << 3 << 4 << 2;
}

// Writes a set to one store, reads it back from there, then reads the other store, which must
// still hold the defaults. A write that reached both stores would pass the first comparison and
// fail the last.
void SimProtocolTest::parameterWriteThenRead() {
    QFETCH(int, writeCommand);
    QFETCH(int, readCommand);
    QFETCH(int, otherReadCommand);
    SimLink link;
    QVERIFY(link.start());
    // The set includes 0, 0xFFFF and 0x8000 and an evaluation mode other than 0 to 2, so storing
    // must keep the words as they are, without range checks or corrections.
    const QList<quint16> set{1, 2, 300, 4, 0, 3, 10, 900, 444, 55, 2, 0, 0xFFFF, 0x8000, 7, 1000};
    link.send(SimLink::request(static_cast<quint16>(writeCommand), set));
    EXPECT_SILENCE(link);  // writes are not answered

    const QByteArray answer = link.frameFor(static_cast<quint16>(readCommand));
    QCOMPARE(answer.size(), kFrame);
    QCOMPARE(WordOf(answer, 0), quint16(0x00AA));
    QCOMPARE(WordOf(answer, 1), quint16(readCommand));
    QCOMPARE(DataWords(answer), set);
    QCOMPARE(DataWords(link.frameFor(static_cast<quint16>(otherReadCommand))), DefaultParameters());
}

// Both runs use the same link and therefore the same EEPROM path. The first run writes the file
// through command 3, and the second must load it into both stores.
void SimProtocolTest::eepromSurvivesRestart() {
    SimLink link;
    QVERIFY(link.start());
    QCOMPARE(DataWords(link.frameFor(4)), DefaultParameters());  // no file yet
    const QList<quint16> set{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 12, 13, 14, 15, 16};
    link.send(SimLink::request(3, set));
    EXPECT_SILENCE(link);
    link.close();
    QVERIFY(QFile::exists(link.eepromPath()));

    QVERIFY(link.start());
    QCOMPARE(DataWords(link.frameFor(4)), set);
    QCOMPARE(DataWords(link.frameFor(2)), set);  // RAM starts as the EEPROM set
}

void SimProtocolTest::damagedEepromFileMeansFactorySet_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("short") << QByteArray("VZE1\x01\x02", 6);
    // Four bytes of mark, 32 bytes for sixteen words of 0x0101 and two zero bytes at the end, 38
    // in all. If the check word were ignored, the set would read as 257 throughout and differ from
    // the defaults, for example from the slope of 4200.
    QTest::newRow("wrong check word") << QByteArray("VZE1", 4) + QByteArray(32, '\x01') + QByteArray(2, '\0');
    QTest::newRow("text") << QByteArray("500 0 512 0 1 1 1 1024 512 100 1 1 4200 9950 1 1024\n");
    QTest::newRow("large") << QByteArray(100000, '\xA5');
}

void SimProtocolTest::damagedEepromFileMeansFactorySet() {
    QFETCH(QByteArray, content);
    SimLink link;
    // The file has to be in place before start(), because the set is loaded when the simulator
    // starts.
    QFile file(link.eepromPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing flushes QFile's buffer; without it the simulator could start while the content is
    // not yet on disk.
    file.close();
    QVERIFY(link.start());
    QCOMPARE(DataWords(link.frameFor(4)), DefaultParameters());
    QCOMPARE(DataWords(link.frameFor(2)), DefaultParameters());
}

void SimProtocolTest::defaultEepromFileFollowsStateHome() {
    // Declared before the link so that it is destroyed after it: the directory still exists while
    // the link shuts down.
    QTemporaryDir state;
    SimLink link;
    link.ownEepromFile = false;
    // setProcessEnvironment() replaces the whole environment, so the copy of the current one keeps
    // the other variables. It must be set before start(), since a process receives its environment
    // when it is launched.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_STATE_HOME", state.path());
    link.sim().process().setProcessEnvironment(env);
    QVERIFY(link.start());
    const QList<quint16> set{1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2};
    link.send(SimLink::request(3, set));
    QCOMPARE(link.readFor(200).size(), 0);
    link.close();
    QVERIFY(QFile::exists(state.filePath("vivozi-sensor-sim/eeprom.dat")));
    QVERIFY(link.start());
    // Command 2 reads RAM, so this match shows that the restarted simulator found the file by
    // itself and loaded it.
    QCOMPARE(DataWords(link.frameFor(2)), set);
}

// Measures the width with a run frame, then lets command 6 teach it as the setpoint in word 8. The
// test relies on repeated measurements of the resting object giving the same value, as it compares
// the taught word exactly.
void SimProtocolTest::teachTakesMeasuredValue() {
    SimLink link;
    QVERIFY(link.start({"--position", "500", "--diameter", "200"}));
    link.send(SimLink::request(1, ParameterSet(2)));  // width
    const quint16 width = DataWord(link.frameFor(8), 2);
    // The nominal width is 200; each edge may be off by 2 pixels, which makes 4 for their
    // difference.
    QVERIFY2(width >= 196 && width <= 204, qPrintable(QString::number(width)));

    // The request carries sixteen 3s, but the answer must be the RAM set with just word 8 changed.
    // This shows that the words sent with command 6 are not stored.
    const QByteArray answer = link.frameFor(6, QList<quint16>(16, 3));
    QCOMPARE(answer.size(), kFrame);
    QCOMPARE(WordOf(answer, 1), quint16(6));
    QList<quint16> expected = ParameterSet(2);
    expected[8] = width;
    QCOMPARE(DataWords(answer), expected);
    QCOMPARE(DataWords(link.frameFor(2)), expected);
    QCOMPARE(DataWord(link.frameFor(8), 5), width);  // the run frame reports the new setpoint
}

void SimProtocolTest::firmwareText_data() {
    QTest::addColumn<QString>("board");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray text = "Sensor 4.2 build 17";
    // The 19 characters are followed by 53 zero bytes to fill the 72.
    QTest::newRow("board 100: the text") << "100" << text << text + QByteArray(72 - text.size(), '\0');
    // 71 characters is the longest text that still leaves room for one closing zero byte.
    QTest::newRow("board 400: 71 characters")
        << "400" << QByteArray(71, 'x') << QByteArray(71, 'x') + QByteArray(1, '\0');
    QByteArray asWords;
    // With board 0 each character takes a 16-bit word, high byte 0 first, so the 19 characters
    // fill 38 bytes and 34 zero bytes follow.
    for (char c : text) asWords += QByteArray(1, '\0') + c;
    QTest::newRow("board 0: one character a word")
        << "0" << text << asWords + QByteArray(72 - asWords.size(), '\0');
    QByteArray long36;
    // 36 characters at two bytes each fill the 72 bytes exactly, without a closing zero. The text
    // sent has 50 letters, A to Z and then again from A, so the answer must stop at the 36th, a J.
    for (int i = 0; i < 36; ++i) long36 += QByteArray(1, '\0') + char('A' + i % 26);
    QByteArray longText;
    for (int i = 0; i < 50; ++i) longText += char('A' + i % 26);
    QTest::newRow("board 0: cut to 36 characters") << "0" << longText << long36;
}

void SimProtocolTest::firmwareText() {
    QFETCH(QString, board);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    SimLink link;
    QVERIFY(link.start({"--board", board, "--firmware", QString::fromLatin1(text)}));
    link.send(SimLink::request(7, DefaultParameters()));
    // The answer is the bare text, with no sync or command word in front. Comparing in hex makes
    // the zero bytes visible when the test fails.
    QCOMPARE(link.read(72).toHex(), expected.toHex());
    EXPECT_SILENCE(link);
}

void SimProtocolTest::runFrameFollowsModel_data() {
    QTest::addColumn<QList<quint16>>("parameters");
    QTest::addColumn<int>("edges");
    QTest::addColumn<int>("left");    // expected edge positions, within 2 pixels; 0 = none
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("measured");  // -1: the width, -2: the centre of the found edges
    QTest::addColumn<bool>("darkOnLeft");  // mvstart < mvend

    // Shadow from pixel 400 to 600 (centre 500, diameter 200).
    QTest::newRow("left edge") << ParameterSet(0) << 2 << 400 << 600 << 400 << false;
    QTest::newRow("right edge") << ParameterSet(1) << 2 << 400 << 600 << 600 << false;
    QTest::newRow("width") << ParameterSet(2) << 2 << 400 << 600 << -1 << false;
    QTest::newRow("centre") << ParameterSet(3) << 2 << 400 << 600 << -2 << false;
    QTest::newRow("unknown mode measures width") << ParameterSet(9) << 2 << 400 << 600 << -1 << false;
    // A single edge is reported in the left edge word whichever side of the shadow it is, and the
    // right edge word is 0.
    QTest::newRow("window holds left edge only") << ParameterSet(0, 100, 500) << 1 << 400 << 0 << 400 << false;
    // The window starts at pixel 500, inside the shadow, so its one edge at 600 goes from dark to
    // light. That is why darkOnLeft is true here and false in the row above.
    QTest::newRow("window holds right edge only") << ParameterSet(0, 500, 900) << 1 << 600 << 0 << 600 << true;
    QTest::newRow("one edge gives no width") << ParameterSet(2, 500, 900) << 1 << 600 << 0 << 0 << true;
    QTest::newRow("window inside the shadow") << ParameterSet(3, 450, 550) << 0 << 0 << 0 << 0 << false;
    // The limits 0 and 60000 are cut to 1 and 1024, the ends of the line.
    QTest::newRow("window beyond the line is cut") << ParameterSet(2, 0, 60000) << 2 << 400 << 600 << -1 << false;
    QTest::newRow("window reversed") << ParameterSet(2, 900, 100) << 0 << 0 << 0 << 0 << false;
    // Slope 320 is 2.5 micrometres a pixel and intersect 10000 is an offset of 0: 200 pixels give
    // 200 * 320 / 128 = 500.
    QTest::newRow("calibration line in micrometres")
        << ParameterSet(2, 1, 1024, 320, 10000) << 2 << 400 << 600 << -1 << false;
    // 400 * 1 / 128 is 3, and the offset is 0 - 10000, so the sum of -9997 has to be reported as 0
    // and not wrap around to a huge unsigned value.
    QTest::newRow("negative micrometres clamp to 0")
        << ParameterSet(0, 1, 1024, 1, 0) << 2 << 400 << 600 << 400 << false;
    // 600 * 65535 / 128 = 307195, plus 65535 - 10000 = 55535, makes 362730. That needs both
    // micrometre words: 5 in the high one and 35050 in the low one.
    QTest::newRow("micrometres above 16 bits")
        << ParameterSet(1, 1, 1024, 65535, 65535) << 2 << 400 << 600 << 600 << false;
}

// Compares the edges with the model within 2 pixels, then checks the derived words exactly against
// the edges and value in the same frame. A small shift in edge detection therefore passes, while
// an error in the arithmetic does not.
void SimProtocolTest::runFrameFollowsModel() {
    QFETCH(QList<quint16>, parameters);
    QFETCH(int, edges);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, measured);
    QFETCH(bool, darkOnLeft);
    SimLink link;
    QVERIFY(link.start({"--position", "500", "--diameter", "200"}));
    link.send(SimLink::request(1, parameters));
    const QByteArray answer = link.frameFor(8, QList<quint16>(16, 0xABCD));  // request words ignored
    QCOMPARE(answer.size(), kFrame);
    QCOMPARE(WordOf(answer, 0), quint16(0x00AA));
    QCOMPARE(WordOf(answer, 1), quint16(8));

    const int ledge = DataWord(answer, 0), redge = DataWord(answer, 1);
    const int mvalue = DataWord(answer, 2);
    // The micrometre value is 32 bits wide and comes low word first.
    const quint32 um = DataWord(answer, 3) | (quint32(DataWord(answer, 4)) << 16);
    QCOMPARE(int(DataWord(answer, 7)), edges);
    QVERIFY2(qAbs(ledge - left) <= 2, qPrintable(QString("Ledge %1").arg(ledge)));
    QVERIFY2(qAbs(redge - right) <= 2, qPrintable(QString("Redge %1").arg(redge)));
    if (edges == 2) {
        const int eBeg = qMax<int>(1, parameters[6]), eEnd = qMin<int>(1024, parameters[7]);
        QVERIFY(ledge >= eBeg && redge <= eEnd && ledge < redge);
    }
    // Width and centre are computed from the reported edges, the centre with integer division as
    // in (400 + 600) / 2 = 500. Other rows give the nominal pixel directly, or 0 where no value
    // can be formed.
    const int expected = measured == -1 ? redge - ledge : measured == -2 ? (ledge + redge) / 2 : measured;
    QVERIFY2(qAbs(mvalue - expected) <= 2, qPrintable(QString("Mvalue %1").arg(mvalue)));
    if (measured < 0) QCOMPARE(mvalue, expected);
    // Applies where the value is the edge in the left edge word, as in mode 0 and in the rows with
    // one edge. The row that asks for a width from one edge has measured 0 and is passed over.
    if (measured == left && edges >= 1) QCOMPARE(mvalue, ledge);

    // The slope counts 1/128 micrometre per pixel and the intersect is stored with 10000 added, so
    // that negative offsets fit an unsigned word. With the default line, 200 pixels give 200 *
    // 4200 / 128 = 6562, minus 50, which is 6512.
    const qint64 umExpected = qint64(mvalue) * parameters[12] / 128 + (qint64(parameters[13]) - 10000);
    QCOMPARE(qint64(um), qMax<qint64>(0, umExpected));
    QCOMPARE(DataWord(answer, 5), parameters[8]);  // setpoint
    QCOMPARE(DataWord(answer, 6), parameters[9]);  // tolerance
    // The width word is filled whenever both edges are found, also in the modes that measure an
    // edge or the centre.
    QCOMPARE(int(DataWord(answer, 10)), edges == 2 ? redge - ledge : 0);
    if (edges == 1) QCOMPARE(DataWord(answer, 8) < DataWord(answer, 9), darkOnLeft);
    for (int w : {13, 14, 15}) QCOMPARE(DataWord(answer, w), quint16(0));
}

void SimProtocolTest::analogExtremesTrackedAndReset() {
    SimLink link;
    QVERIFY(link.start({"--position", "500", "--diameter", "200"}));
    // Scales a pixel value to the analog range up to 1023, rounding down: 400 becomes 399 and 600
    // becomes 599.
    auto analogOf = [](const QByteArray &runFrame) { return DataWord(runFrame, 2) * 1023 / 1024; };

    link.send(SimLink::request(1, ParameterSet(0)));
    const QByteArray low = link.frameFor(8);
    QCOMPARE(int(DataWord(low, 11)), analogOf(low));  // first frame: max = min = value
    QCOMPARE(int(DataWord(low, 12)), analogOf(low));

    // Changing from the left to the right edge raises the value by about 200 pixels without moving
    // the object. The write itself must not reset the extremes, or the minimum below would no
    // longer be the first value.
    link.send(SimLink::request(1, ParameterSet(1)));
    const QByteArray high = link.frameFor(8);
    QVERIFY(analogOf(high) > analogOf(low));
    QCOMPARE(int(DataWord(high, 11)), analogOf(high));
    QCOMPARE(int(DataWord(high, 12)), analogOf(low));

    // Command 11 resets just when some request word is non-zero; sixteen zeros would ask for the
    // video line. The words of the last run frame serve here, and the answer is the RAM set, not
    // those words.
    const QByteArray reset = link.frameFor(11, DataWords(high));
    QCOMPARE(WordOf(reset, 1), quint16(11));
    QCOMPARE(DataWords(reset), ParameterSet(1));

    // The value is still the right edge, so without the reset the minimum would stay at the
    // earlier left edge.
    const QByteArray after = link.frameFor(8);
    QCOMPARE(int(DataWord(after, 11)), analogOf(after));
    QCOMPARE(int(DataWord(after, 12)), analogOf(after));
}

void SimProtocolTest::videoBlocksComeFromOneLine_data() {
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("start");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("64") << 64 << 64;
    QTest::newRow("100") << 100 << 100;
    QTest::newRow("192 last block") << 192 << 192;
    // A line has 256 samples and a block 64, so 192 is the last start that leaves a full block;
    // anything higher is moved back to it.
    QTest::newRow("193 clamps") << 193 << 192;
    QTest::newRow("65535 clamps") << 65535 << 192;
}

void SimProtocolTest::videoBlocksComeFromOneLine() {
    QFETCH(int, requested);
    QFETCH(int, start);
    SimLink link;
    QVERIFY(link.start({"--position", "500", "--diameter", "200"}));
    // Sixteen zero words ask for the video line: 256 samples of two bytes, without sync or command
    // word.
    const QByteArray line = link.exchange(11, QList<quint16>(16, 0), 512);
    QCOMPARE(line.size(), 512);
    // Sample i lies at pixel 4i: lit outside the shadow (400..600), dark inside.
    QVERIFY(WordOf(line, 125) < 100);   // pixel 500
    QVERIFY(WordOf(line, 50) > 512);    // pixel 200
    QVERIFY(WordOf(line, 200) > 512);   // pixel 800
    QVERIFY(WordOf(line, 128) > WordOf(line, 0) || WordOf(line, 64) > WordOf(line, 0));  // brighter inwards
    // Samples are 10-bit values held in 16-bit words.
    for (int i = 0; i < 256; ++i) QVERIFY(WordOf(line, i) <= 1023);

    const QByteArray block = link.exchange(9, {quint16(requested), 1}, 128);
    QCOMPARE(block.size(), 128);
    // The start counts samples of two bytes, hence the factor 2: start 192 is byte 384, and 384 +
    // 128 ends exactly at 512. The two answers come from separate requests, so the simulated line
    // must be the same both times.
    QCOMPARE(block.toHex(), line.mid(2 * start, 128).toHex());
    EXPECT_SILENCE(link);
}

void SimProtocolTest::command11Rule_data() {
    QTest::addColumn<QList<quint16>>("words");
    QTest::addColumn<int>("answerBytes");
    QTest::newRow("all zero: video line") << QList<quint16>(16, 0) << 512;
    QList<quint16> first(16, 0);
    first[0] = 1;
    QTest::newRow("word 0 set: reset") << first << kFrame;
    QList<quint16> last(16, 0);
    // Sets just the top bit of the last word, which a test of the first word or of the low bytes
    // would miss.
    last[15] = 0x8000;
    QTest::newRow("word 15 set: reset") << last << kFrame;
    QTest::newRow("parameter set: reset") << DefaultParameters() << kFrame;
}

void SimProtocolTest::command11Rule() {
    QFETCH(QList<quint16>, words);
    QFETCH(int, answerBytes);
    SimLink link;
    QVERIFY(link.start());
    const QByteArray answer = link.exchange(11, words, answerBytes);
    QCOMPARE(answer.size(), answerBytes);
    // A reset that was answered with the video line would leave bytes over after the frame and be
    // caught here.
    EXPECT_SILENCE(link);
    if (answerBytes == kFrame) {
        QCOMPARE(WordOf(answer, 0), quint16(0x00AA));
        QCOMPARE(WordOf(answer, 1), quint16(11));
        QCOMPARE(DataWords(answer), DefaultParameters());
    }
}

void SimProtocolTest::calibrationSubCodes_data() {
    QTest::addColumn<QList<quint16>>("words");
    QTest::addColumn<quint16>("slope");
    QTest::addColumn<quint16>("intersect");
    // Sub-code 1 must leave the line alone although the request carries 320 and 10000; among these
    // rows just sub-code 2 stores them.
    QTest::newRow("1 activate") << QList<quint16>{1, 320, 10000} << quint16(4200) << quint16(9950);
    QTest::newRow("0 discard") << QList<quint16>{0, 320, 10000} << quint16(4200) << quint16(9950);
    QTest::newRow("2 save") << QList<quint16>{2, 320, 10000} << quint16(320) << quint16(10000);
    QTest::newRow("2 save extremes") << QList<quint16>{2, 0xFFFF, 0} << quint16(0xFFFF) << quint16(0);
    // An unknown sub-code is still answered, with the line unchanged, unlike an unknown command,
    // which gets silence.
    QTest::newRow("7 unknown") << QList<quint16>{7, 320, 10000} << quint16(4200) << quint16(9950);
}

void SimProtocolTest::calibrationSubCodes() {
    QFETCH(QList<quint16>, words);
    QFETCH(quint16, slope);
    QFETCH(quint16, intersect);
    SimLink link;
    QVERIFY(link.start());
    const QByteArray answer = link.frameFor(12, words);
    QCOMPARE(answer.size(), kFrame);
    QCOMPARE(WordOf(answer, 0), quint16(0x00AA));
    QCOMPARE(WordOf(answer, 1), quint16(12));
    QCOMPARE(DataWord(answer, 0), slope);
    QCOMPARE(DataWord(answer, 1), intersect);
    // Reading the set back shows that the line in the answer is the one held in RAM words 12 and
    // 13, and not an echo of the request.
    const QList<quint16> ram = DataWords(link.frameFor(2));
    QCOMPARE(ram[12], slope);
    QCOMPARE(ram[13], intersect);
    QCOMPARE(DataWords(link.frameFor(4)), DefaultParameters());  // the EEPROM is not touched
}

void SimProtocolTest::calibrationModeMeasuresWidth() {
    SimLink link;
    QVERIFY(link.start({"--position", "500", "--diameter", "200"}));
    // Mode 0 gives the left edge near 400 while the width is near 200, so the two cannot be
    // confused when calibration mode changes what is measured.
    link.send(SimLink::request(1, ParameterSet(0)));
    const QByteArray before = link.frameFor(8);
    QCOMPARE(DataWord(before, 2), DataWord(before, 0));

    // The answer's content is not needed, but it has to be read, or its bytes would stand in front
    // of the next run frame.
    link.frameFor(12, {1});
    const QByteArray during = link.frameFor(8);
    QCOMPARE(DataWord(during, 2), DataWord(during, 10));  // the width

    link.frameFor(12, {2, 128, 10000});  // setting a line keeps the mode
    QCOMPARE(DataWord(link.frameFor(8), 2), DataWord(during, 10));

    // Sub-code 0 ends the calibration mode, and the value is the left edge again: the evaluation
    // mode in the parameters was kept all along.
    link.frameFor(12, {0});
    const QByteArray after = link.frameFor(8);
    QCOMPARE(DataWord(after, 2), DataWord(after, 0));
}

void SimProtocolTest::unknownCommandsUnanswered_data() {
    QTest::addColumn<int>("command");
    QTest::newRow("0") << 0;
    // Commands 1 to 12 are in use, so 0 and 13 are the nearest values outside on either side.
    QTest::newRow("13") << 13;
    QTest::newRow("255") << 255;
    // The low byte is 5, the echo command; an implementation that looked at that byte alone would
    // answer.
    QTest::newRow("high byte set") << 0x0105;
    QTest::newRow("0xFFFF") << 0xFFFF;
}

void SimProtocolTest::unknownCommandsUnanswered() {
    QFETCH(int, command);
    SimLink link;
    QVERIFY(link.start());
    link.send(SimLink::request(static_cast<quint16>(command), DefaultParameters()));
    EXPECT_SILENCE(link);
    QCOMPARE(DataWords(link.frameFor(5, {42})).first(), quint16(42));  // still serving
}

void SimProtocolTest::resynchronises_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("pauseMs");
    QTest::newRow("one stray byte") << QByteArray("\x42", 1) << 0;
    // The stray byte equals the first byte of a request's sync, so the scanner must not drop the
    // real 00 after seeing that 00 00 is no match. The explicit length is needed because a literal
    // starting with a zero byte would otherwise give an empty array.
    QTest::newRow("stray 00") << QByteArray("\x00", 1) << 0;
    QTest::newRow("00 00 55") << QByteArray("\x00\x00", 2) << 0;
    QTest::newRow("byte-swapped sync") << QByteArray("\x55\x00", 2) << 0;
    // A request whose second byte is AA instead of 55. It must be skipped as a whole without an
    // answer, and the genuine request behind it must still be found.
    QTest::newRow("answer sync is no request") << SimLink::request(5).replace(1, 1, "\xAA") << 0;
    // A request cut short and left alone: dropped after 200 ms, so the
    // next request is not glued to its beginning.
    QTest::newRow("stale partial request") << SimLink::request(5, QList<quint16>(16, 7)).left(20) << 400;
}

void SimProtocolTest::resynchronises() {
    QFETCH(QByteArray, before);
    QFETCH(int, pauseMs);
    SimLink link;
    QVERIFY(link.start());
    link.send(before);
    // Rows without a pause send the stray bytes directly before the request. The stale one waits
    // 400 ms, twice the 200 ms after which a partial request is dropped.
    if (pauseMs > 0) QTest::qWait(pauseMs);
    const QList<quint16> words{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const QByteArray answer = link.frameFor(5, words);
    QCOMPARE(answer.size(), kFrame);
    QCOMPARE(WordOf(answer, 0), quint16(0x00AA));
    QCOMPARE(DataWords(answer), words);
    EXPECT_SILENCE(link);
}

// With a drift of 100 pixels and a period of 1 s the object wanders while
// its width stays.
void SimProtocolTest::driftMovesObject() {
    SimLink link;
    QVERIFY(link.start({"--drift", "100", "--period", "1", "--position", "500", "--diameter", "200"}));
    link.send(SimLink::request(1, ParameterSet(3)));
    // Starting at opposite ends of the range makes the first frame set both values.
    int lowest = 1024, highest = 0;
    // Twelve waits of 60 ms come to 720 ms plus the exchanges, a good part of the 1 s period, so
    // the object has time to move wherever it starts.
    for (int i = 0; i < 12; ++i) {
        const QByteArray frame = link.frameFor(8);
        QCOMPARE(int(DataWord(frame, 7)), 2);
        QVERIFY(qAbs(DataWord(frame, 10) - 200) <= 3);
        lowest = qMin<int>(lowest, DataWord(frame, 2));
        highest = qMax<int>(highest, DataWord(frame, 2));
        // The centre may wander over 500 - 100 to 500 + 100, with 3 pixels allowed for
        // measurement.
        QVERIFY(lowest >= 397 && highest <= 603);
        QTest::qWait(60);
    }
    // The full swing would be 200 pixels; asking for just over 40 avoids depending on the phase
    // and on how fast the exchanges run.
    QVERIFY2(highest - lowest > 40, qPrintable(QString("%1..%2").arg(lowest).arg(highest)));
}

void SimProtocolTest::seedRepeatsNoise_data() {
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<bool>("same");
    const QStringList noisy{"--drift", "0", "--noise", "20"};
    QTest::newRow("same seed") << noisy + QStringList{"--seed", "7"} << noisy + QStringList{"--seed", "7"} << true;
    QTest::newRow("other seed") << noisy + QStringList{"--seed", "7"} << noisy + QStringList{"--seed", "8"} << false;
    // Without noise the seed must make no difference, so different seeds have to give equal lines.
    QTest::newRow("no noise") << QStringList{"--seed", "7"} << QStringList{"--seed", "8"} << true;
}

void SimProtocolTest::seedRepeatsNoise() {
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(bool, same);
    SimLink a, b;
    QVERIFY(a.start(first));
    QVERIFY(b.start(second));
    // Each link is asked for its line as the first request after starting, so both noise sequences
    // have been used equally.
    const QByteArray lineA = a.exchange(11, {}, 512);
    const QByteArray lineB = b.exchange(11, {}, 512);
    // The sizes are checked first because two empty answers would also compare as equal.
    QCOMPARE(lineA.size(), 512);
    QCOMPARE(lineB.size(), 512);
    QCOMPARE(lineA == lineB, same);
}

void SimProtocolTest::pacedExchangeCarriesSameAnswer() {
    SimLink link;
    // The false passed to start() sets this test apart from the others, which leave that argument
    // at its default. Drift and noise are set to 0 explicitly, so the object rests at 500 and the
    // shadow sample below is predictable.
    QVERIFY(link.start({"--drift", "0", "--noise", "0", "--position", "500", "--diameter", "200"}, false));
    const QByteArray echo = link.frameFor(5, DefaultParameters());
    QCOMPARE(DataWords(echo), DefaultParameters());
    const QByteArray line = link.exchange(11, QList<quint16>(16, 0), 512);
    QCOMPARE(line.size(), 512);
    // Sample 125 lies at pixel 4 * 125 = 500, the middle of the shadow.
    QVERIFY(WordOf(line, 125) < 100);
}

// Provides main() with a QCoreApplication, so the tests run without a display. The .moc file has
// to be included below because the Q_OBJECT class is defined in a .cpp file and not in a header.
QTEST_GUILESS_MAIN(SimProtocolTest)
#include "test_sim_protocol.moc"
