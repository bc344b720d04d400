// The bar graph's three cursors through a user's session against the
// simulated sensor: each stands at the height of whatever moved it last.
// Start-up, the edge-limit numerics and the pixel-range boxes put a cursor at
// the top of the graph (1.0); reading a parameter set and every redraw of the
// bar graph put the cursors they move at 0.75.
#include "link/com232.h"
#include "live/gui.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "sim/eeprom_store.h"
#include "support/loop_guard.h"
#include "support/panel_fixture.h"
#include "support/sim_port.h"
#include "support/status_texts.h"

#include <QPointF>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace ravor;

namespace {

// The sensor's set: edge window 100 .. 900 inside the pixel range 1 .. 1024.
constexpr unsigned short kSensorEdgeBegin = 100, kSensorEdgeEnd = 900;

// Runs the run loop until a frame has been drawn on the bar graph, then
// stops it as a user does.
void RunOneFrame() {
    LoopGuard safety;
    bool drawn = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (drawn || graphrefresh || Ledge == 0) return;
        drawn = true;
        QTest::mouseClick(Button(PANEL_BTNStop), Qt::LeftButton);
    });
    Ledge = 0;
    poll.start(2);
    QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);  // returns when the loop ends
    QVERIFY2(drawn, "no run frame was drawn");
}
}  // namespace

class CursorHeightsTest : public QObject {
    Q_OBJECT
    QTemporaryDir state;

private slots:
    void initTestCase() {
        QVERIFY(ShowProgramPanels());
        QVERIFY(state.isValid());
    }

    void cleanupTestCase() {
        stop_flag = 1;
        CloseCom(com);
        LineChanged();
    }

    void eachCursorAtTheHeightOfWhatMovedItLast() {
        protocol::ParameterSet words = protocol::kFactoryParameters;
        words[protocol::kEdgeBegin] = kSensorEdgeBegin;
        words[protocol::kEdgeEnd] = kSensorEdgeEnd;
        QFile eeprom(state.filePath("eeprom.dat"));
        QVERIFY(eeprom.open(QIODevice::WriteOnly));
        const std::string image = sim::EncodeEeprom(words);
        eeprom.write(image.data(), qint64(image.size()));
        eeprom.close();

        // Start-up: all three at the top, from the panel's start values.
        InitVars();
        const unsigned short startSetpoint = tVal, startBegin = eBeg, startEnd = eEnd;
        QCOMPARE(BarCursor(1), QPointF(startSetpoint, 1.0));
        QCOMPARE(BarCursor(2), QPointF(startBegin, 1.0));
        QCOMPARE(BarCursor(3), QPointF(startEnd, 1.0));

        SimProcess sim;
        QVERIFY(StartSimOnPort(sim, {"--drift", "0"}, eeprom.fileName()));

        // A parameter read moves the limit cursors to the set read, at 0.75;
        // the position cursor keeps start-up's place and height.
        QTest::mouseClick(Button(PANEL_RBTRam), Qt::LeftButton);
        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);
        QCOMPARE(StatusText(), kGetOk);
        QCOMPARE(BarCursor(1), QPointF(startSetpoint, 1.0));
        QCOMPARE(BarCursor(2), QPointF(kSensorEdgeBegin, 0.75));
        QCOMPARE(BarCursor(3), QPointF(kSensorEdgeEnd, 0.75));

        // A run frame redraws all three at 0.75.
        RunOneFrame();
        const double position = BarCursor(1).x();
        QVERIFY2(position >= kSensorEdgeBegin && position <= kSensorEdgeEnd, qPrintable(QString::number(position)));
        QCOMPARE(BarCursor(1).y(), 0.75);
        QCOMPARE(BarCursor(2), QPointF(kSensorEdgeBegin, 0.75));
        QCOMPARE(BarCursor(3), QPointF(kSensorEdgeEnd, 0.75));

        // A pixel-range box that leaves the edge limit alone leaves its cursor
        // where the redraw put it.
        QTest::mouseClick(GetCtrlWidget(pHandle, PANEL_TOGGBTN_ParaII), Qt::LeftButton);
        TypeInto(pPopup, POPUP_NEDITPixBeg, kSensorEdgeBegin - 50);
        QCOMPARE(int(eBeg), int(kSensorEdgeBegin));
        QCOMPARE(BarCursor(2), QPointF(kSensorEdgeBegin, 0.75));
        TypeInto(pPopup, POPUP_NEDITPixEnd, kSensorEdgeEnd + 50);
        QCOMPARE(int(eEnd), int(kSensorEdgeEnd));
        QCOMPARE(BarCursor(3), QPointF(kSensorEdgeEnd, 0.75));

        // One that pulls the edge limit along puts its cursor at the top.
        TypeInto(pPopup, POPUP_NEDITPixBeg, 150);
        QCOMPARE(int(eBeg), 150);
        QCOMPARE(BarCursor(2), QPointF(150, 1.0));
        QCOMPARE(BarCursor(3), QPointF(kSensorEdgeEnd, 0.75));

        // An edge numeric within the pixel range moves the cursor to the top
        // without taking the value; one beyond the range takes its limit.
        TypeInto(pHandle, PANEL_NEDITEdgeLeft, 200);
        QCOMPARE(int(eBeg), 150);
        QCOMPARE(BarCursor(2), QPointF(200, 1.0));
        TypeInto(pHandle, PANEL_NEDITEdgeRight, 2000);
        QCOMPARE(int(eEnd), int(pixE));
        QCOMPARE(BarCursor(3), QPointF(pixE, 1.0));

        // The next redraw puts the limit cursors back at their variables, at
        // 0.75: the value the left numeric did not take is undone.
        RunOneFrame();
        QCOMPARE(BarCursor(1).y(), 0.75);
        QCOMPARE(BarCursor(2), QPointF(150, 0.75));
        QCOMPARE(BarCursor(3), QPointF(pixE, 0.75));

        QTest::mouseClick(GetCtrlWidget(pHandle, PANEL_TOGGBTN_ParaII), Qt::LeftButton);
    }
};

QTEST_MAIN(CursorHeightsTest)
#include "test_cursor_heights.moc"
