// The shell on the real panels: defaults, the popup and its toggle, closing
// the main panel, and what screen readers find.
#include "link/com232.h"
#include "parameters/target.h"
#include "platform/observe.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "support/panel_fixture.h"

#include <QAbstractButton>
#include <QTimer>
#include <QtTest>

using namespace ravor;

class ShellTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(LoadProgramPanels()); }

    void defaultsMatchThePanel_data() {
        QTest::addColumn<int>("panel");  // 1 main, 2 popup
        QTest::addColumn<int>("control");
        QTest::addColumn<unsigned short *>("variable");
        QTest::addColumn<int>("value");
        QTest::newRow("power") << 1 << int(PANEL_NUMPower) << &power << 500;
        QTest::newRow("rs232Mode") << 1 << int(PANEL_NUMRs232Mode) << &rs232Mode << 0;
        QTest::newRow("vThd") << 1 << int(PANEL_NUMVideoThreshold) << &vThd << 512;
        QTest::newRow("anaMode") << 1 << int(PANEL_NUMAnaMode) << &anaMode << 0;
        QTest::newRow("polarity") << 1 << int(PANEL_NUMPolarity) << &polarity << 1;
        QTest::newRow("eMode") << 1 << int(PANEL_NUMEvalMode) << &eMode << 1;
        QTest::newRow("eBeg") << 1 << int(PANEL_NEDITEdgeLeft) << &eBeg << 1;
        QTest::newRow("eEnd") << 1 << int(PANEL_NEDITEdgeRight) << &eEnd << 1024;
        QTest::newRow("tVal") << 1 << int(PANEL_NEDITTeach) << &tVal << 512;
        QTest::newRow("tTol") << 1 << int(PANEL_NEDITTolerance) << &tTol << 100;
        QTest::newRow("iGain") << 2 << int(POPUP_NUMGain) << &iGain << 1;
        QTest::newRow("eHardware") << 1 << int(PANEL_NUMEvalHardware) << &eHardware << 1;
        QTest::newRow("pixB") << 2 << int(POPUP_NEDITPixBeg) << &pixB << 1;
        QTest::newRow("pixE") << 2 << int(POPUP_NEDITPixEnd) << &pixE << 1024;
    }
    void defaultsMatchThePanel() {
        QFETCH(int, panel);
        QFETCH(int, control);
        QFETCH(unsigned short *, variable);
        QFETCH(int, value);
        *variable = 0;
        InitVars();
        QCOMPARE(int(*variable), value);
        unsigned short shown = 0;
        QCOMPARE(GetCtrlVal(panel == 1 ? pHandle : pPopup, control, &shown), 0);
        QCOMPARE(int(shown), value);
    }

    void otherDefaultsAndTexts() {
        com = 7; order = 3; target = DATFILE; stop_flag = 0; rx_flag = 1; ccdmaxpixel = 5; pcbtype = 9;
        InitVars();
        QCOMPARE(com, 1);
        QCOMPARE(order, 1);
        QCOMPARE(target, RAM);
        QCOMPARE(stop_flag, 1);
        QCOMPARE(rx_flag, 0);
        QCOMPARE(int(ccdmaxpixel), 1024);
        QCOMPARE(int(pcbtype), 0);
        QCOMPARE(int(slope), 4200);
        QCOMPARE(int(intersect), 9950);
        QCOMPARE(QByteArray(szSoftName), QByteArray("VIVOZI-Ravor"));
        QCOMPARE(QByteArray(szSoftVersion), QByteArray("Version 2.01"));
        QCOMPARE(StatusText(), QString("InitVars"));
        // The calibration boxes show the default words: 4200 / 128 and 9950 - 10000.
        float shownSlope = 0, shownIntercept = 0;
        GetCtrlVal(pPopup, POPUP_NUMSlope, &shownSlope);
        GetCtrlVal(pPopup, POPUP_NUMIntersect, &shownIntercept);
        QCOMPARE(shownSlope, 4200.0f / 128.0f);
        QCOMPARE(shownIntercept, -50.0f);
    }

    void toggleShowsAndHidesThePopup() {
        QWidget *toggle = GetCtrlWidget(pHandle, PANEL_TOGGBTN_ParaII);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(GetPanelWidget(pPopup)->isVisible());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!GetPanelWidget(pPopup)->isVisible());
    }

    void closingThePopupHidesItAndTurnsTheToggleOff() {
        QTest::mouseClick(GetCtrlWidget(pHandle, PANEL_TOGGBTN_ParaII), Qt::LeftButton);
        SetCtrlVal(pPopup, POPUP_NUMObj1Size, 12345);
        stop_flag = 0;
        QVERIFY(GetPanelWidget(pPopup)->close() == false);  // hidden, not closed
        QVERIFY(!GetPanelWidget(pPopup)->isVisible());
        QCOMPARE(stop_flag, 1);
        int on = 1;
        GetCtrlVal(pHandle, PANEL_TOGGBTN_ParaII, &on);
        QCOMPARE(on, 0);
        QVERIFY(!qobject_cast<QAbstractButton *>(GetCtrlWidget(pHandle, PANEL_TOGGBTN_ParaII))->isChecked());

        QTest::mouseClick(GetCtrlWidget(pHandle, PANEL_TOGGBTN_ParaII), Qt::LeftButton);
        QVERIFY(GetPanelWidget(pPopup)->isVisible());
        unsigned short kept = 0;
        GetCtrlVal(pPopup, POPUP_NUMObj1Size, &kept);
        QCOMPARE(int(kept), 12345);  // the popup keeps its content
        HidePanel(pPopup);
        SetCtrlVal(pHandle, PANEL_TOGGBTN_ParaII, 0);
    }

    void otherPanelEventsDoNothing() {
        stop_flag = 0;
        CC_PANEL(pHandle, EVENT_GOT_FOCUS, nullptr, 0, 0);
        CC_PANEL(pHandle, EVENT_LOST_FOCUS, nullptr, 0, 0);
        CC_POPUP(pPopup, EVENT_GOT_FOCUS, nullptr, 0, 0);
        CC_TOGGBTN_ParaII(pHandle, PANEL_TOGGBTN_ParaII, EVENT_VAL_CHANGED, nullptr, 0, 0);
        QCOMPARE(stop_flag, 0);
        QVERIFY(!GetPanelWidget(pPopup)->isVisible());
        stop_flag = 1;
    }

    void closingTheMainPanelEndsTheEventLoop() {
        DisplayPanel(pHandle);
        stop_flag = 0;
        QTimer::singleShot(50, [] { GetPanelWidget(pHandle)->close(); });
        QCOMPARE(RunUserInterface(), 0);
        QCOMPARE(stop_flag, 1);
        QCOMPARE(GetInQLen(com), int(kComPortNotOpen));
        QVERIFY(GetPanelWidget(pHandle));  // panels are discarded only at the very end
    }

    void everyControlHasItsCaptionAsAccessibleName() {
        for (int panel : {pHandle, pPopup}) {
            const int last = panel == pHandle ? int(PANEL_VIDEOGRAPH) : int(POPUP_NUMFitIntercept);
            for (int id = 1; id <= last; ++id) {
                QWidget *w = GetCtrlWidget(panel, id);
                QVERIFY2(w, qPrintable(QString("control %1 of panel %2").arg(id).arg(panel)));
                QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(QString("control %1 of panel %2").arg(id).arg(panel)));
            }
        }
        QCOMPARE(GetCtrlWidget(pHandle, PANEL_STATUS)->accessibleName(), QString("Status"));
        QCOMPARE(GetCtrlWidget(pHandle, PANEL_BTNRun)->accessibleName(), QString("Run"));
    }
};

QTEST_MAIN(ShellTest)
#include "test_shell.moc"
