// The real panels by keyboard and by screen reader: the tab order of the main
// panel, the Para II and Zoom toggles, a command button by Space, Enter and
// the press action, numeric boxes by typed value, arrow key and the value
// interface, and the readouts, the status box and the graphs as a screen
// reader reads them.
#include "link/com232.h"
#include "live/gui.h"
#include "platform/observe.h"
#include "platform/userint.h"
#include "support/panel_fixture.h"
#include "support/status_texts.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QScopeGuard>
#include <QStyle>
#include <QtTest>

#include <tuple>
#include <vector>

using namespace ravor;

namespace {
std::vector<std::pair<QObject *, double>> g_changes;  // readout notifications
void Watch(QAccessibleEvent *event) {
    if (event->type() == QAccessible::ValueChanged)
        g_changes.emplace_back(event->object(), static_cast<QAccessibleValueChangeEvent *>(event)->value().toDouble());
}

QAccessibleInterface *Face(int panel, int control) {
    return QAccessible::queryAccessibleInterface(GetCtrlWidget(panel, control));
}

// The value interface of a control; a test that needs one checks for null.
QAccessibleValueInterface *ValueOf(int panel, int control) { return Face(panel, control)->valueInterface(); }

bool Focus(QWidget *w) {
    return QTest::qWaitFor([w] {
        w->window()->activateWindow();
        w->setFocus(Qt::TabFocusReason);
        return w->hasFocus();
    });
}

enum Way { kSpace, kEnter, kAction, kMouse };

// Operates a main-panel button the given way and waits until its click has
// been handled.
bool Operate(int control, int way) {
    auto *button = qobject_cast<QAbstractButton *>(GetCtrlWidget(pHandle, control));
    if (!button) return false;
    QSignalSpy clicked(button, &QAbstractButton::clicked);  // connected after the program: fires last
    switch (way) {
        case kMouse: QTest::mouseClick(button, Qt::LeftButton); break;
        case kSpace:
        case kEnter:
            if (!Focus(button)) return false;
            QTest::keyClick(button, way == kSpace ? Qt::Key_Space : Qt::Key_Return);
            break;
        case kAction: {
            QAccessibleActionInterface *actions = QAccessible::queryAccessibleInterface(button)->actionInterface();
            const QString action = button->isCheckable() ? QAccessibleActionInterface::toggleAction()
                                                         : QAccessibleActionInterface::pressAction();
            if (!actions || !actions->actionNames().contains(action)) return false;
            actions->doAction(action);
            break;
        }
    }
    return QTest::qWaitFor([&clicked] { return clicked.count() == 1; });
}

void WaysOfOperating() {
    QTest::addColumn<int>("way");
    QTest::newRow("space") << int(kSpace);
    QTest::newRow("enter") << int(kEnter);
    QTest::newRow("screen reader") << int(kAction);
}

int Value(int panel, int control) {
    int v = -1;
    GetCtrlVal(panel, control, &v);
    return v;
}

QPointF StripRange() {
    int mode = 0;
    double lo = 0, hi = 0;
    GetAxisScalingMode(pHandle, PANEL_STRIPCHART, VAL_LEFT_YAXIS, &mode, &lo, &hi);
    return QPointF(lo, hi);
}
}  // namespace

class AccessiblePanelsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(ShowProgramPanels());
        WatchAccessibility(Watch);
    }
    void cleanupTestCase() { WatchAccessibility(nullptr); }
    void init() { g_changes.clear(); }

    // Tab follows the panel file's order, which goes group by group (sensor
    // link, parameter set, live measurement, status line); only operable,
    // visible, undimmed controls and the status box take the focus.
    void mainPanelTabOrder() {
        const QStringList expected = {
            "COM port", "Para II", "RAM", "EEPROM", "File", "Get", "Send", "Power", "RS-232 mode", "Polarity",
            "Evaluation mode", "Evaluation hardware", "Video threshold", "Setpoint [pixel]", "Tolerance [pixel]",
            "Left edge limit [pixel]", "Right edge limit [pixel]", "Teach setpoint", "Reset analog max/min",
            "Analog mode", "Run", "Stop", "Video", "Record", "Zoom", "Status"};
        QWidget *first = GetCtrlWidget(pHandle, PANEL_DropDCom);
        QVERIFY(Focus(first));
        QStringList seen;
        for (int i = 0; i <= expected.size(); ++i) {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            QWidget *control = focus;  // a numeric box's focus lies in its line edit
            while (control && control->accessibleName().isEmpty()) control = control->parentWidget();
            QVERIFY(control);
            seen << control->accessibleName();
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        QCOMPARE(seen.mid(0, expected.size()), expected);
        QCOMPARE(seen.last(), expected.first());  // round again

    }

    // On shows the popup panel, off hides it, whichever way the toggle is
    // operated.
    void paraIIToggle_data() { WaysOfOperating(); }
    void paraIIToggle() {
        QFETCH(int, way);
        SetCtrlVal(pHandle, PANEL_TOGGBTN_ParaII, 0);
        HidePanel(pPopup);
        QVERIFY(Operate(PANEL_TOGGBTN_ParaII, way));
        QCOMPARE(Value(pHandle, PANEL_TOGGBTN_ParaII), 1);
        QVERIFY(GetPanelWidget(pPopup)->isVisible());
        QVERIFY(Face(pHandle, PANEL_TOGGBTN_ParaII)->state().checked);
        QVERIFY(Operate(PANEL_TOGGBTN_ParaII, way));
        QCOMPARE(Value(pHandle, PANEL_TOGGBTN_ParaII), 0);
        QVERIFY(!GetPanelWidget(pPopup)->isVisible());
    }

    // The run loop reads the Zoom toggle for the strip chart's range.
    void zoomToggle_data() { WaysOfOperating(); }
    void zoomToggle() {
        QFETCH(int, way);
        SetCtrlVal(pHandle, PANEL_TOGGBTN_Zoom, 0);
        tVal = 500;
        tTol = 50;
        Mvalue = 480;
        ccdmaxpixel = 1024;
        QVERIFY(Operate(PANEL_TOGGBTN_Zoom, way));
        QCOMPARE(Value(pHandle, PANEL_TOGGBTN_Zoom), 1);
        PlotRAWGraph();
        QCOMPARE(StripRange(), QPointF(300, 700));  // around the setpoint
        QVERIFY(Operate(PANEL_TOGGBTN_Zoom, way));
        QCOMPARE(Value(pHandle, PANEL_TOGGBTN_Zoom), 0);
        PlotRAWGraph();
        QCOMPARE(StripRange(), QPointF(0, 1024));
    }

    // Stop acts on the left-click event alone: every way gives it.
    void stopButton_data() {
        WaysOfOperating();
        QTest::newRow("mouse") << int(kMouse);
    }
    void stopButton() {
        QFETCH(int, way);
        stop_flag = 0;
        QVERIFY(Operate(PANEL_BTNStop, way));
        QCOMPARE(stop_flag, 1);
    }

    // The setpoint readout follows the setpoint box on commit: a typed value
    // confirmed with Enter, or a value the screen reader sets.
    void setpointEntries_data() {
        QTest::addColumn<bool>("typed");
        QTest::newRow("typed") << true;
        QTest::newRow("screen reader") << false;
    }
    void setpointEntries() {
        QFETCH(bool, typed);
        SetCtrlVal(pHandle, PANEL_NEDITTeach, 512);
        SetCtrlVal(pHandle, PANEL_NUMSetpoint, 512);
        QWidget *box = GetCtrlWidget(pHandle, PANEL_NEDITTeach);
        g_changes.clear();
        const int value = typed ? 300 : 301;
        if (typed) {
            QVERIFY(Focus(box));
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, QString::number(value));
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            QVERIFY(ValueOf(pHandle, PANEL_NEDITTeach));
            ValueOf(pHandle, PANEL_NEDITTeach)->setCurrentValue(value);
        }
        QCOMPARE(Value(pHandle, PANEL_NUMSetpoint), value);
        QAccessibleInterface *readout = Face(pHandle, PANEL_NUMSetpoint);
        QCOMPARE(readout->text(QAccessible::Name), QString("Setpoint"));
        QVERIFY(readout->valueInterface());
        QCOMPARE(readout->valueInterface()->currentValue().toInt(), value);
        QCOMPARE(int(g_changes.size()), 1);
        QCOMPARE(g_changes[0].first, GetCtrlWidget(pHandle, PANEL_NUMSetpoint));
        QCOMPARE(g_changes[0].second, double(value));
    }

    // A left edge limit below the first pixel of the range is pulled up to
    // it by the box's commit callback, also when a screen reader set it.
    void edgeLimitFromScreenReaderIsKeptInItsWindow() {
        const auto kept = std::tuple(pixB, pixE, eBeg);
        pixB = 20;
        pixE = 1000;
        SetCtrlVal(pHandle, PANEL_NEDITEdgeLeft, 100);
        QVERIFY(ValueOf(pHandle, PANEL_NEDITEdgeLeft));
        ValueOf(pHandle, PANEL_NEDITEdgeLeft)->setCurrentValue(5);
        QCOMPARE(Value(pHandle, PANEL_NEDITEdgeLeft), 20);
        QCOMPARE(int(eBeg), 20);
        std::tie(pixB, pixE, eBeg) = kept;
        SetCtrlVal(pHandle, PANEL_NEDITEdgeLeft, int(eBeg));
    }

    // The tolerance readout follows every step of the tolerance box.
    void toleranceByArrowKeys() {
        SetCtrlVal(pHandle, PANEL_NEDITTolerance, 100);
        SetCtrlVal(pHandle, PANEL_NUMTolerance, 100);
        g_changes.clear();
        QWidget *box = GetCtrlWidget(pHandle, PANEL_NEDITTolerance);
        QVERIFY(Focus(box));
        QTest::keyClick(box, Qt::Key_Up);
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(Value(pHandle, PANEL_NUMTolerance), 102);
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(Value(pHandle, PANEL_NUMTolerance), 101);
        QCOMPARE(Face(pHandle, PANEL_NUMTolerance)->text(QAccessible::Value), QString("101"));
        QCOMPARE(int(g_changes.size()), 3);
    }

    void readoutsExposeTheirNumber_data() {
        QTest::addColumn<bool>("popup");
        QTest::addColumn<int>("control");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("measured value") << false << int(PANEL_NUMMvalue) << "Measured value [pixel]" << 734.0 << "734";
        QTest::newRow("micrometres") << false << int(PANEL_NUMumValue) << QString::fromUtf8("Measured value [µm]") << 24100.0 << "24100";
        QTest::newRow("left edge") << false << int(PANEL_NUMLedge) << "Left edge" << 367.0 << "367";
        QTest::newRow("right edge") << false << int(PANEL_NUMRedge) << "Right edge" << 1101.0 << "1101";
        QTest::newRow("analog max") << false << int(PANEL_NUMAnaMax) << "Analog max" << 65535.0 << "65535";
        QTest::newRow("frames recorded") << false << int(PANEL_RecordCount) << "Frames recorded" << 123456.0 << "123456";
        QTest::newRow("object 1 pixel") << true << int(POPUP_NUMObj1Pixel) << "Object 1 [pixel]" << 250.0 << "250";
        QTest::newRow("fitted slope") << true << int(POPUP_NUMFitSlope) << QString::fromUtf8("Fitted slope [µm/pixel]") << 28.51234 << "28.5123";
    }
    void readoutsExposeTheirNumber() {
        QFETCH(bool, popup);
        QFETCH(int, control);
        QFETCH(QString, caption);
        QFETCH(double, value);
        QFETCH(QString, shown);
        const int panel = popup ? pPopup : pHandle;
        SetCtrlVal(panel, control, 0.0);
        g_changes.clear();
        QCOMPARE(SetCtrlVal(panel, control, value), 0);
        QAccessibleInterface *face = Face(panel, control);
        QCOMPARE(face->text(QAccessible::Name), caption);
        QCOMPARE(face->text(QAccessible::Value), shown);
        QVERIFY(face->valueInterface());
        QCOMPARE(face->valueInterface()->currentValue().toDouble(), shown.toDouble());
        QCOMPARE(int(g_changes.size()), 1);
        QCOMPARE(g_changes[0].second, shown.toDouble());
    }

    // A long device path shows whole: the open list is as wide as its
    // longest entry, which the box alone is not; every entry and the box
    // (after its choice) carry their whole text as tooltip, which screen
    // readers read as the box's description.
    void portSelectorShowsWholePaths_data() {
        QTest::addColumn<QString>("style");
        QTest::newRow("list in a popup (Fusion)") << "Fusion";
        QTest::newRow("list below the box (Windows)") << "Windows";
    }
    void portSelectorShowsWholePaths() {
        QFETCH(QString, style);
        const QString styleBefore = QApplication::style()->name();
        QApplication::setStyle(style);
        const auto restore = qScopeGuard([styleBefore] { QApplication::setStyle(styleBefore); });
        QCOMPARE(QApplication::style()->name().toLower(), style.toLower());
        const QString longPath = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
        const QStringList paths = {"/dev/ttyS0", longPath};
        UsePorts(paths);
        auto *box = qobject_cast<QComboBox *>(GetCtrlWidget(pHandle, PANEL_DropDCom));
        QVERIFY(box);
        QVERIFY(Focus(box));
        QTest::keyClick(box, Qt::Key_F4);  // opens the list, which reads the ports anew
        QAbstractItemView *list = box->view();
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(box->count(), paths.size());
        const QFontMetrics metrics = list->fontMetrics();
        for (int i = 0; i < box->count(); ++i) {
            const QString text = box->itemText(i);
            QVERIFY2(text.endsWith(paths[i]), qPrintable(text));
            QCOMPARE(box->itemData(i, Qt::ToolTipRole).toString(), text);
            QVERIFY2(list->viewport()->width() >= metrics.horizontalAdvance(text),
                     qPrintable(QString("%1 < %2").arg(list->viewport()->width()).arg(metrics.horizontalAdvance(text))));
        }
        QVERIFY(box->width() < metrics.horizontalAdvance(box->itemText(1)));  // the box alone would cut it
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());

        for (int port : {2, 1}) {
            QCOMPARE(SetCtrlVal(pHandle, PANEL_DropDCom, port), 0);
            QCOMPARE(box->toolTip(), box->itemText(port - 1));
            QCOMPARE(Face(pHandle, PANEL_DropDCom)->text(QAccessible::Description), box->itemText(port - 1));
        }
    }

    void statusBoxAndGraphsForScreenReaders() {
        ShowStatusText(qPrintable(kLineOk));
        QAccessibleInterface *status = Face(pHandle, PANEL_STATUS);
        QCOMPARE(status->text(QAccessible::Name), QString("Status"));
        QCOMPARE(status->text(QAccessible::Value), kLineOk);

        const QString bar = Face(pHandle, PANEL_BARGRAPH)->text(QAccessible::Description);
        QVERIFY2(bar.startsWith("x axis pixel from 1 to 1024, y axis from 0 to 1;"), qPrintable(bar));
        QVERIFY2(bar.contains("; cursors at x "), qPrintable(bar));
        const QString strip = Face(pHandle, PANEL_STRIPCHART)->text(QAccessible::Description);
        QVERIFY2(strip.startsWith("5 traces over the last "), qPrintable(strip));
        QCOMPARE(Face(pHandle, PANEL_VIDEOGRAPH)->role(), QAccessible::Chart);
    }
};

QTEST_MAIN(AccessiblePanelsTest)
#include "test_accessible_panels.moc"
