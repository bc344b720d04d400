// The firmware text (command 7), read without processing events, against a
// scripted sensor on a thread of its own: plain text or one character a
// word by board type, short, long and missing answers.
#include "link/com232.h"
#include "live/gui.h"
#include "platform/observe.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "sensor_peer.h"
#include "shell/sensor_description.h"
#include "support/clock_probe.h"
#include "support/panel_fixture.h"
#include "support/status_texts.h"

#include <QtTest>

#include <cstring>

using namespace ravor;

namespace {
// 72 bytes of 36 big-endian words, zero words after the given ones.
QByteArray WordBytes(const QList<quint16> &words) {
    QByteArray bytes(72, '\0');
    for (int i = 0; i < words.size() && i < 36; ++i) {
        bytes[2 * i] = static_cast<char>(words[i] >> 8);
        bytes[2 * i + 1] = static_cast<char>(words[i] & 0xFF);
    }
    return bytes;
}

QList<quint16> CharWords(const QByteArray &text, quint16 highByte = 0) {
    QList<quint16> words;
    for (char c : text) words << static_cast<quint16>((highByte << 8) | static_cast<unsigned char>(c));
    return words;
}
}  // namespace

class FirmwareInfoTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(ShowProgramPanels()); }

    void init() { InitVars(); }

    void cleanup() { line.close(); }

    void firmwareText_data() {
        QTest::addColumn<int>("board");
        QTest::addColumn<QByteArray>("reply");  // empty: no answer
        QTest::addColumn<int>("holdFor");       // the wait starts once these bytes wait (0: at once)
        QTest::addColumn<int>("count");         // returned: the bytes waiting at the last query
        QTest::addColumn<int>("bytesRead");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("version");   // null: not looked at
        const QByteArray text20 = "VIVOZI fw 2.10 build";
        QByteArray noZero;
        for (int i = 0; i < 72; ++i) noZero.append(char('A' + i % 26));
        const QString none;
        QTest::newRow("board 3, text and zero") << 3 << ZeroPadded(text20, 72) << 0 << 72 << 72 << QString(text20)
                                                << none;
        QTest::newRow("board 0, one character a word")
            << 0 << WordBytes(CharWords("VIVOZI word firmware 3.1")) << 0 << 72 << 72
            << "VIVOZI word firmware 3.1" << "VIVOZI word firmware 3.1";
        QTest::newRow("board 0, low bytes only, a zero low byte ends")
            << 0 << WordBytes(CharWords("Fw 4.2", 0x12) + QList<quint16>{0x0100} + CharWords("rest")) << 0 << 72
            << 72 << "Fw 4.2" << "Fw 4.2";
        QTest::newRow("board 0, 36 characters") << 0 << WordBytes(CharWords(QByteArray(36, 'x'))) << 0 << 72 << 72
                                                << QString(36, 'x') << QString(36, 'x');
        QTest::newRow("board 3, 72 bytes without a zero") << 3 << noZero << 0 << 72 << 72
                                                          << QString(noZero.left(71)) << none;
        QTest::newRow("no answer") << 3 << QByteArray() << 0 << 0 << 0 << kFirmwareTimeout << none;
        QTest::newRow("40 bytes") << 3 << QByteArray(40, 'V') << 0 << 40 << 40 << kFirmwareTimeout
                                  << none;
        QTest::newRow("80 bytes") << 3 << ZeroPadded(text20, 80) << 80 << 80 << 80 << kBefore << none;
        QTest::newRow("80 bytes, board 0") << 0 << WordBytes(CharWords(text20)) + QByteArray(8, '\0') << 80 << 80 << 80
                                           << kBefore << none;
        QTest::newRow("1100 bytes") << 3 << ZeroPadded(text20, 1100) << 1100 << 1100 << 1024 << kBefore << none;
    }
    void firmwareText() {
        QFETCH(int, board);
        QFETCH(QByteArray, reply);
        QFETCH(int, holdFor);
        QFETCH(int, count);
        QFETCH(int, bytesRead);
        QFETCH(QString, status);
        QFETCH(QString, version);
        line.open(Answering(reply.isEmpty() ? -1 : 7, reply));
        pcbtype = static_cast<unsigned short>(board);
        SetStatus(qPrintable(kBefore));
        std::strcpy(szVersion, "version before");
        rx_flag = 1;
        FillPp();
        const QList<quint16> asked = PpWords();
        // The probe's clock is the firmware wait's alone: the link check
        // below runs on the program's own, as its time-out would come after
        // a few passes on a clock that runs ahead.
        QStringList shown;
        {
            ClockProbe probe;
            if (holdFor > 0) probe.atStart = [this, holdFor] { QVERIFY(line.peer->waitUntilWaiting(holdFor)); };
            // A reply cut short times out: once it is written nothing more comes.
            if (status.startsWith("Timeout"))
                probe.clock = SkipOnceSettled([this, reply] { return reply.isEmpty() || line.peer->repliesSent() > 0; });
            QCOMPARE(ShowFirmwareOutcome(GetVERSIONInfo(ShowStatusText)), count);
            shown = probe.shown;
        }
        QCOMPARE(nBytesR, bytesRead);
        QCOMPARE(QString::fromLatin1(szStatus), status);
        QCOMPARE(StatusText(), status);
        if (!version.isNull()) QCOMPARE(QString::fromLatin1(szVersion), version);
        else QVERIFY2(!std::strcmp(szVersion, "") || !std::strcmp(szVersion, "version before"), szVersion);
        QCOMPARE(shown.value(0), kFirmwareWaiting);
        CheckRequest(line.peer->requests().value(0), 7, asked);
        QCOMPARE(PpWords(), asked);

        // The line is left as the exchanges expect it.
        QCOMPARE(rx_flag, 0);
        QCOMPARE(GetInQLen(com), 0);
        QCOMPARE(GetOutQLen(com), 0);
        QCOMPARE(CheckComLine(com).result, 1);  // the receive notification is back
    }

private:
    SensorLine line;
};

QTEST_MAIN(FirmwareInfoTest)
#include "test_firmware_info.moc"
