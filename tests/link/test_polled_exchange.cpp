// The time edges of both polled reads (the firmware text and a video
// block) against a scripted sensor.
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

using namespace ravor;

class PolledExchangeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(ShowProgramPanels()); }

    void init() { InitVars(); }

    void cleanup() { line.close(); }

    // The time edges of both polled reads: an elapsed time equal to the
    // limit still waits, and an answer that is complete at the poll that
    // finds the limit passed counts all the same.
    void answerAtTheTimeLimit_data() {
        QTest::addColumn<bool>("firmware");  // else a 64-sample block
        QTest::addColumn<double>("limit");
        QTest::addColumn<bool>("limitPassed");
        QTest::newRow("firmware, 2.0 s on the dot") << true << 2.0 << false;
        QTest::newRow("firmware, past 2.0 s with all 72 bytes in") << true << 2.0 << true;
        QTest::newRow("video, 1.5 s on the dot") << false << TIMEOUT << false;
        QTest::newRow("video, past 1.5 s with all 128 bytes in") << false << TIMEOUT << true;
    }
    void answerAtTheTimeLimit() {
        QFETCH(bool, firmware);
        QFETCH(double, limit);
        QFETCH(bool, limitPassed);
        const QByteArray text = "edge firmware";
        const QByteArray reply = firmware ? ZeroPadded(text, 72) : SampleBytes(128);
        // On the dot: the answer comes a while after the clock reads the
        // limit, so the wait must go on. Passed: it waits whole at the
        // first poll, which already finds the limit passed.
        line.open(Answering(firmware ? 7 : 9, reply), limitPassed ? 0 : 30);
        pcbtype = 3;
        ClockProbe probe;
        if (limitPassed) probe.atStart = [this, reply] { QVERIFY(line.peer->waitUntilWaiting(int(reply.size()))); };
        const double later = limitPassed ? limit + 0.1 : limit;
        // A wait that fails to end ends all the same: after 3 s the clock jumps.
        probe.clock = [later](int call, double real) { return call == 0 ? 10.0 : real < 3.0 ? 10.0 + later : 99.0; };
        if (firmware) {
            QCOMPARE(ShowFirmwareOutcome(GetVERSIONInfo(ShowStatusText)), 72);
            QCOMPARE(QString::fromLatin1(szStatus), QString(text));
        } else {
            const PolledAnswers polled(128);
            for (unsigned short &s : adcbuf) s = 0xBEEF;
            ShowBlockOutcome(ReadData64(0, 0, adcbuf, ShowStatusText));
            QCOMPARE(StatusText(), kReceived64);
            QCOMPARE(int(adcbuf[0]), int(Sample(0)));
            QCOMPARE(int(adcbuf[63]), int(Sample(63)));
        }
    }

private:
    SensorLine line;
};

QTEST_MAIN(PolledExchangeTest)
#include "test_polled_exchange.moc"
