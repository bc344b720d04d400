// The video data blocks (commands 9 and 11) against a scripted sensor:
// 64 or 256 samples, big-endian, short, long and missing answers.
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

// Runs each table row as one block read against a scripted sensor line and checks the byte count,
// the status text, the request sent and the whole sample buffer. Buffers and status are filled
// with known markers before the read, so the checks can tell decoded, zeroed and untouched samples
// apart. The line is reopened for each row and closed in cleanup, while the panels are shown once
// for all rows.
class VideoBlocksTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(ShowProgramPanels()); }

    void init() { InitVars(); }

    void cleanup() { line.close(); }

    void videoBlocks_data() {
        QTest::addColumn<int>("samples");     // 64 or 256
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("replyBytes");  // 0: no answer
        QTest::addColumn<bool>("hold");       // the wait starts once the whole reply waits
        QTest::addColumn<int>("bytesRead");
        QTest::addColumn<int>("decoded");     // samples taken from the reply; the rest of the block reads 0
        QTest::addColumn<QString>("status");
        QTest::newRow("64 from 0") << 64 << 0 << 1 << 128 << false << 128 << 64 << kReceived64;
        QTest::newRow("64 from 192") << 64 << 192 << 0 << 128 << false << 128 << 64 << kReceived64;
        // Samples 224 to 255 take the first 32 of the 64 received; the byte count and status still
        // report the full reply.
        QTest::newRow("64 from 224: the line ends first") << 64 << 224 << 0 << 128 << false << 128 << 32 << kReceived64;
        QTest::newRow("256") << 256 << 0 << 0 << 512 << false << 512 << 256 << kReceived256;
        QTest::newRow("64, no answer") << 64 << 64 << 0 << 0 << false << 0 << 0 << kTimeout64;
        QTest::newRow("256, no answer") << 256 << 0 << 0 << 0 << false << 0 << 0 << kTimeout256;
        QTest::newRow("64, 100 of 128 bytes") << 64 << 0 << 0 << 100 << false << 100 << 50 << kTimeout64;
        // 301 bytes hold 150 whole samples; the odd last byte yields none, so samples 150 to 255
        // must read 0.
        QTest::newRow("256, 301 of 512 bytes") << 256 << 0 << 0 << 301 << false << 301 << 150 << kTimeout256;
        QTest::newRow("64, 130 bytes") << 64 << 0 << 0 << 130 << true << 130 << 64 << kBefore;
        // The byte count stops at 1024 although 1100 were sent, and an overlong reply must end
        // with the earlier status text, neither received nor timeout.
        QTest::newRow("64, 1100 bytes") << 64 << 0 << 0 << 1100 << true << 1024 << 64 << kBefore;
        QTest::newRow("256, 1100 bytes") << 256 << 0 << 0 << 1100 << true << 1024 << 256 << kBefore;
    }
    void videoBlocks() {
        QFETCH(int, samples);
        QFETCH(int, start);
        QFETCH(int, flag);
        QFETCH(int, replyBytes);
        QFETCH(bool, hold);
        QFETCH(int, bytesRead);
        QFETCH(int, decoded);
        QFETCH(QString, status);
        const int command = samples == 64 ? 9 : 11;
        // Command -1 matches no request, which is how a row with 0 reply bytes gets silence.
        line.open(Answering(replyBytes > 0 ? command : -1, SampleBytes(replyBytes)));
        const PolledAnswers polled(2 * samples);  // as the video loop does around the reads
        // Leftover bytes would decode as 0x5A5A, so a short reply padded from stale buffer content
        // cannot pass for zeros.
        std::memset(szReadBuf, 0x5A, sizeof szReadBuf);
        for (unsigned short &s : adcbuf) s = 0xBEEF;
        FillPp();
        const QList<quint16> ppBefore = PpWords();
        SetStatus(qPrintable(kBefore));
        ClockProbe probe;
        if (hold) probe.atStart = [this, replyBytes] { QVERIFY(line.peer->waitUntilWaiting(replyBytes)); };
        // The clock may skip only after the partial reply has been sent; skipping earlier could
        // time out before its bytes count.
        if (status.startsWith("Timeout"))
            probe.clock = SkipOnceSettled([this, replyBytes] { return replyBytes == 0 || line.peer->repliesSent() > 0; });

        const BlockOutcome block =
            samples == 64 ? ReadData64(start, flag, adcbuf, ShowStatusText) : ReadData256(adcbuf, ShowStatusText);
        QVERIFY(!block.superseded);
        ShowBlockOutcome(block);
        QCOMPARE(nBytesR, bytesRead);
        QCOMPARE(StatusText(), status);
        const QString waiting = samples == 64 ? kWaiting64 : kWaiting256;
        QCOMPARE(probe.shown.value(0), waiting);
        const QList<quint16> words = samples == 64 ? QList<quint16>{quint16(start), quint16(flag)} : QList<quint16>{};
        CheckRequest(line.peer->requests().value(0), command, words);
        QCOMPARE(PpWords(), ppBefore);
        for (int i = 0; i < kVideoSamples; ++i) {
            const int k = i - start;
            const bool inBlock = k >= 0 && k < samples;
            // With start 0 and 100 bytes, index 49 holds Sample(49), 50 to 63 hold 0, and 64
            // onwards keep 0xBEEF.
            const int expected = !inBlock ? 0xBEEF : k < decoded ? Sample(k) : 0;
            QCOMPARE(int(adcbuf[i]), expected);
        }
    }

private:
    SensorLine line;
};

QTEST_MAIN(VideoBlocksTest)
#include "test_video_blocks.moc"
