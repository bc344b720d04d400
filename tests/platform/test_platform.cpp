// The platform layer on its own: a test panel file, events, values,
// graphs, the strip chart and the serial port over a pseudo-terminal.
#include "platform/analysis.h"
#include "platform/observe.h"
#include "platform/registry.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "support/pty_peer.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

namespace {
// Control ids start at 1 and run to PICTURE = 10. Their order need not follow the panel text,
// where FLOATBOX comes second: the name table below ties each name to its id.
enum { NUM = 1, TOGGLE, BUTTON, RING, TEXT, BOX, GRAPH, STRIP, FLOATBOX, PICTURE };
// Must equal the "resource" number in the panel text, because LoadPanel looks the panel up by it.
constexpr int kResource = 7;

struct Event { int control; int event; };
// Filled by Record in the order of arrival and emptied by init(), so a test can check both the
// number and the sequence of events.
std::vector<Event> g_events;
int g_closes = 0;

// Returns 0 and touches no control, so recording does not disturb the values that the tests read
// back afterwards.
int Record(int, int control, int event, void *, int, int) {
    g_events.push_back({control, event});
    return 0;
}
// Counts close requests and does nothing else. Since it does not hide the panel, the window is
// still visible after close().
int RecordClose(int, int event, void *, int, int) {
    if (event == EVENT_CLOSE) ++g_closes;
    return 0;
}

// Several tests depend on details here: the float range of ±600, three cursors, two traces of 4
// points, the box lines "a" and "b". The load-error rows also search for exact fragments of this
// text, so even a changed space can make them fail.
const char *kPanel = R"({"panels": [{"resource": 7, "title": "t", "width": 600, "height": 500, "callback": "RecordClose",
 "controls": [
  {"name": "NUM", "kind": "numeric", "caption": "Number", "type": "u16", "min": 0, "max": 1000, "value": 5, "left": 10, "top": 20, "width": 90, "callback": "Record"},
  {"name": "FLOATBOX", "kind": "numeric", "caption": "Float", "type": "float", "precision": 2, "min": -600, "max": 600, "left": 120, "top": 20, "width": 90},
  {"name": "TOGGLE", "kind": "toggle", "caption": "Toggle", "left": 10, "top": 60, "callback": "Record"},
  {"name": "BUTTON", "kind": "command", "caption": "Button", "left": 100, "top": 60, "callback": "Record"},
  {"name": "RING", "kind": "ring", "caption": "Ring", "items": [["one", 1], ["two", 2]], "value": 1, "left": 200, "top": 60, "callback": "Record"},
  {"name": "TEXT", "kind": "string", "caption": "Text", "left": 10, "top": 110, "width": 200},
  {"name": "BOX", "kind": "textbox", "caption": "Box", "lines": ["a", "b"], "left": 10, "top": 150, "width": 200, "height": 50},
  {"name": "GRAPH", "kind": "graph", "caption": "Graph", "cursors": 3, "xmin": 1, "xmax": 100, "ymin": 0, "ymax": 1, "left": 10, "top": 220, "width": 280, "height": 120},
  {"name": "PICTURE", "kind": "picture", "caption": "Picture", "left": 400, "top": 20, "width": 60, "height": 40},
  {"name": "STRIP", "kind": "stripchart", "caption": "Strip", "traces": 2, "points": 4, "left": 300, "top": 220, "width": 280, "height": 120}
 ]}]})";

// Ties names in the panel text to a resource and an id. Loading fails both for a control whose
// name is not bound here and for a bound name the panel lacks, so this table and the text must
// change together.
const ControlBinding kNames[] = {{"NUM", kResource, NUM}, {"TOGGLE", kResource, TOGGLE}, {"BUTTON", kResource, BUTTON},
                                 {"RING", kResource, RING}, {"TEXT", kResource, TEXT}, {"BOX", kResource, BOX},
                                 {"GRAPH", kResource, GRAPH}, {"STRIP", kResource, STRIP}, {"FLOATBOX", kResource, FLOATBOX}, {"PICTURE", kResource, PICTURE}};
// The second field takes a control callback and the third a panel callback; the unused one is
// null.
const CallbackBinding kCallbacks[] = {{"Record", Record, nullptr}, {"RecordClose", nullptr, RecordClose}};
}  // namespace

// Qt Test runs the private slots in the order they are declared, and they share one panel. What
// one test sets stays for the next: the text box still holds the lines of textBoxLines() when
// textBoxesTakeNoTyping() runs.
class PlatformTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests. Names and callbacks have to be registered before LoadPanel,
    // which resolves them while reading the file. If a check fails here, Qt Test skips the test
    // functions.
    void initTestCase() {
        RegisterControls(kNames, std::size(kNames));
        RegisterCallbacks(kCallbacks, std::size(kCallbacks));
        QVERIFY(dir.isValid());
        panel = LoadPanel(0, write("panel.uir", kPanel).toLocal8Bit().constData(), kResource);
        QVERIFY(panel > 0);
        // The panel must be on screen for the later visibility check after close().
        DisplayPanel(panel);
    }

    // Qt Test calls this before each test function and each data row, but not between the steps of
    // one test, which therefore clear the list themselves.
    void init() { g_events.clear(); }

    // Each row swaps one fragment of the good panel text for another, so a single fault separates
    // it from a file that loads.
    void panelFileErrorsAreLoadErrors_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("unknown control") << R"("name": "TEXT")" << R"("name": "NOPE")";
        // The closing quote in the fragment keeps "RecordClose" from matching, so just the control
        // callbacks are renamed.
        QTest::newRow("unknown callback") << R"("callback": "Record")" << R"("callback": "Nope")";
        // The trailing comma goes too, which leaves valid JSON; the load fails for the missing
        // control and not for the syntax.
        QTest::newRow("control left out") << R"({"name": "TEXT", "kind": "string", "caption": "Text", "left": 10, "top": 110, "width": 200},)" << "";
        QTest::newRow("unknown kind") << R"("kind": "textbox")" << R"("kind": "knob")";
        QTest::newRow("not json") << R"({"panels")" << "{panels";
        QTest::newRow("no such resource") << R"("resource": 7)" << R"("resource": 8)";
    }
    void panelFileErrorsAreLoadErrors() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QString text = kPanel;
        // Without this check a fragment that no longer occurs would leave the text unchanged, and
        // the row would fail later with a less clear message.
        QVERIFY(text.contains(from));
        text.replace(from, to);
        QVERIFY(LoadPanel(0, write("bad.uir", text).toLocal8Bit().constData(), kResource) < 0);
        QVERIFY(LoadPanel(0, (dir.path() + "/missing.uir").toLocal8Bit().constData(), kResource) < 0);
    }

    // First sets values from the program and expects silence, then acts as the user on four
    // controls and checks the events of each. The values set at the start are also the starting
    // points for the later steps.
    void userInputRaisesEventsProgramSetsDoNot() {
        SetCtrlVal(panel, NUM, 7);
        SetCtrlVal(panel, TOGGLE, 1);
        SetCtrlVal(panel, RING, 2);
        QVERIFY(g_events.empty());

        auto *num = qobject_cast<QDoubleSpinBox *>(GetCtrlWidget(panel, NUM));
        num->setFocus();
        // Selecting the old 7 makes the typed digits replace it instead of joining it.
        num->selectAll();
        QTest::keyClicks(num, "42");
        QTest::keyClick(num, Qt::Key_Return);
        unsigned short v = 0;
        GetCtrlVal(panel, NUM, &v);
        QCOMPARE(int(v), 42);
        QVERIFY(!g_events.empty());
        // Only the first and last events are fixed, as typing two digits may report more than one
        // change before Return commits.
        QCOMPARE(g_events.front().event, int(EVENT_VAL_CHANGED));
        QCOMPARE(g_events.back().event, int(EVENT_COMMIT));

        g_events.clear();
        QTest::mouseClick(GetCtrlWidget(panel, BUTTON), Qt::LeftButton);
        QCOMPARE(g_events.size(), size_t(2));
        QCOMPARE(g_events[0].event, int(EVENT_LEFT_CLICK));
        QCOMPARE(g_events[1].event, int(EVENT_COMMIT));

        g_events.clear();
        QTest::mouseClick(GetCtrlWidget(panel, TOGGLE), Qt::LeftButton);
        int on = -1;
        GetCtrlVal(panel, TOGGLE, &on);
        QCOMPARE(on, 0);  // it was on, the click turned it off
        QCOMPARE(g_events.size(), size_t(2));
        QCOMPARE(g_events[0].event, int(EVENT_VAL_CHANGED));
        QCOMPARE(g_events[1].event, int(EVENT_COMMIT));

        g_events.clear();
        // Index 0 is the item "one" with value 1, while the ring stood at 2. Emitting the signal
        // stands in for a choice from the drop-down list.
        emit qobject_cast<QComboBox *>(GetCtrlWidget(panel, RING))->activated(0);
        int ring = 0;
        GetCtrlVal(panel, RING, &ring);
        QCOMPARE(ring, 1);
        QCOMPARE(g_events.size(), size_t(1));  // one commit per choice
        QCOMPARE(g_events[0].event, int(EVENT_COMMIT));
        // The ring has items for 1 and 2 only, so 3 is refused.
        QCOMPARE(SetCtrlVal(panel, RING, 3), int(UIE_BadValue));
    }

    // close() sends the window a close event, which reaches RecordClose as EVENT_CLOSE.
    void closeAsksThePanelCallback() {
        g_closes = 0;
        GetPanelWidget(panel)->close();
        QCOMPARE(g_closes, 1);
        QVERIFY(GetPanelWidget(panel)->isVisible());  // the callback decides
    }

    void valuesAreKeptExactlyAndConvertedSafely_data() {
        QTest::addColumn<double>("set");
        QTest::addColumn<double>("floatBack");
        QTest::addColumn<int>("u16Back");
        // 32.8203125 is 32 + 105/128, which a float holds exactly, so any difference would come
        // from rounding to the 2 decimals shown. The integer read drops the fraction and gives 32.
        QTest::newRow("finer than shown") << 32.8203125 << 32.8203125 << 32;
        QTest::newRow("negative") << -1.5 << -1.5 << 0;
        // The set value is limited to the control's maximum of 600, and both reads see that.
        QTest::newRow("above range") << 1e9 << 600.0 << 600;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0 << 0;
    }
    // Reads one control into two types: the type of the target variable decides the conversion,
    // not the type given in the panel file. Setting returns 0 even for values that have to be
    // limited or replaced.
    void valuesAreKeptExactlyAndConvertedSafely() {
        QFETCH(double, set);
        QFETCH(double, floatBack);
        QFETCH(int, u16Back);
        QCOMPARE(SetCtrlVal(panel, FLOATBOX, set), 0);
        float f = 0;
        unsigned short u = 0;
        GetCtrlVal(panel, FLOATBOX, &f);
        GetCtrlVal(panel, FLOATBOX, &u);
        QCOMPARE(double(f), floatBack);
        QCOMPARE(int(u), u16Back);
    }

    void textsAreWindows1252() {
        const char micro[] = "5\xB5m \x80";  // micro sign and euro sign
        SetCtrlVal(panel, TEXT, micro);
        QCOMPARE(qobject_cast<QLineEdit *>(GetCtrlWidget(panel, TEXT))->text(), QString::fromUtf8("5µm €"));
        char back[16];
        GetCtrlVal(panel, TEXT, back, sizeof back);
        QCOMPARE(QByteArray(back), QByteArray(micro));
        // Room for two characters and the terminator.
        char small[3];
        GetCtrlVal(panel, TEXT, small, sizeof small);
        QCOMPARE(QByteArray(small), QByteArray("5\xB5"));  // cut, still terminated
    }

    // Line numbers start at 0. The box begins with two lines, so 1 replaces "b", 2 equals the line
    // count and appends, and 5 would leave a gap and is refused.
    void textBoxLines() {
        QCOMPARE(ReplaceTextBoxLine(panel, BOX, 1, "second \xB5"), 0);
        QCOMPARE(ReplaceTextBoxLine(panel, BOX, 2, "third"), 0);  // appends
        QVERIFY(ReplaceTextBoxLine(panel, BOX, 5, "far") < 0);
        char line[32];
        GetTextBoxLine(panel, BOX, 1, line, sizeof line);
        QCOMPARE(QByteArray(line), QByteArray("second \xB5"));
        GetTextBoxLine(panel, BOX, 0, line, sizeof line);
        QCOMPARE(QByteArray(line), QByteArray("a"));
    }

    // Text boxes are the program's to write; a string control not marked
    // as an indicator takes typing.
    void textBoxesTakeNoTyping() {
        auto *box = qobject_cast<QPlainTextEdit *>(GetCtrlWidget(panel, BOX));
        QVERIFY(box);
        // Taken from the widget because the preceding test has already changed the box's lines.
        const QString before = box->toPlainText();
        box->moveCursor(QTextCursor::End);
        QTest::keyClicks(box, "typed");
        QCOMPARE(box->toPlainText(), before);
        auto *text = qobject_cast<QLineEdit *>(GetCtrlWidget(panel, TEXT));
        QVERIFY(text);
        QVERIFY(!text->isReadOnly());
    }

    void textMessagesAndPictures() {
        // The position is given as top, then left: 30 and 300 here become the point (300, 30)
        // below.
        const int text = NewCtrl(panel, CTRL_TEXT_MSG, "", 30, 300);
        QVERIFY(text > 0);
        QCOMPARE(SetCtrlAttribute(panel, text, ATTR_TEXT_FONT, "NIApp"), 0);
        QCOMPARE(SetCtrlAttribute(panel, text, ATTR_TEXT_BGCOLOR, 0x0080FF), 0);
        QCOMPARE(SetCtrlAttribute(panel, text, ATTR_TEXT_COLOR, 0xFFFFFF), 0);
        QCOMPARE(SetCtrlAttribute(panel, text, ATTR_TEXT_POINT_SIZE, 18), 0);
        QCOMPARE(SetCtrlVal(panel, text, "Version 2.01 \xB5"), 0);
        auto *label = qobject_cast<QLabel *>(GetCtrlWidget(panel, text));
        QVERIFY(label);
        QCOMPARE(label->text(), QString::fromUtf8("Version 2.01 µ"));
        // The point size attribute arrives as a pixel size, so 18 means 18 pixels whatever the
        // screen's resolution.
        QCOMPARE(label->font().pixelSize(), 18);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0xFF, 0xFF, 0xFF));
        QCOMPARE(label->pos(), QPoint(300, 30));
        QVERIFY(NewCtrl(panel, CTRL_TEXT_MSG, "second", 0, 0) != text);

        QVERIFY(DisplayImageFile(panel, PICTURE, "no-such-logo.bmp") < 0);
        QImage logo(8, 8, QImage::Format_RGB32);
        logo.fill(Qt::red);
        const QString file = dir.filePath("logo.bmp");
        QVERIFY(logo.save(file));
        QCOMPARE(DisplayImageFile(panel, PICTURE, file.toLocal8Bit().constData()), 0);
        QVERIFY(!qobject_cast<QLabel *>(GetCtrlWidget(panel, PICTURE))->pixmap().isNull());
        // The file is a good one, so the refusal comes from the control's kind: TEXT is not a
        // picture.
        QCOMPARE(DisplayImageFile(panel, TEXT, file.toLocal8Bit().constData()), int(UIE_BadType));
    }

    void graphPlotsAndCursors() {
        // Cursors count from 1, and the panel text gives the graph three, so 3 is the last valid
        // number and 4 is refused.
        QCOMPARE(SetGraphCursor(panel, GRAPH, 3, 40.0, 0.75), 0);
        QVERIFY(SetGraphCursor(panel, GRAPH, 4, 1.0, 1.0) < 0);
        QVERIFY(PlotRectangle(panel, GRAPH, 10, 0.25, 20, 1.0, 0xFF0000, 0xFF0000) > 0);
        const double x[3] = {1, 2, 3};
        // The y array has another element type than x. GetGraphPlots returns it as doubles, and
        // 1023 comes back whole although the axis ends at 1.
        const unsigned short y[3] = {5, 1023, 0};
        QVERIFY(PlotXY(panel, GRAPH, x, y, 3, VAL_THICK_LINE, VAL_SOLID, 0x008000) > 0);
        auto plots = GetGraphPlots(panel, GRAPH);
        QCOMPARE(plots.size(), size_t(2));
        QCOMPARE(plots[0].kind, PlotInfo::Rectangle);
        QCOMPARE(plots[0].x1, 10.0);
        QCOMPARE(plots[0].y2, 1.0);
        QCOMPARE(plots[0].fillColor, 0xFF0000);
        QCOMPARE(plots[1].ys, (std::vector<double>{5, 1023, 0}));

        QCOMPARE(DeleteGraphPlot(panel, GRAPH, VAL_ALL_PLOTS, VAL_DELAYED_DRAW), 0);
        QVERIFY(GetGraphPlots(panel, GRAPH).empty());
        double cx = 0, cy = 0;
        GetGraphCursor(panel, GRAPH, 3, &cx, &cy);
        QCOMPARE(cx, 40.0);  // cursors stay
        QCOMPARE(cy, 0.75);

        SetAxisScalingMode(panel, GRAPH, VAL_XAXIS, VAL_MANUAL, 1.0, 1280.0);
        int mode = -1;
        double lo = 0, hi = 0;
        GetAxisScalingMode(panel, GRAPH, VAL_XAXIS, &mode, &lo, &hi);
        QCOMPARE(mode, int(VAL_MANUAL));
        QCOMPARE(lo, 1.0);
        QCOMPARE(hi, 1280.0);
    }

    void stripChartKeepsTheLastScreen() {
        // Ten values make five points of two traces, and the count passed is that of values, not
        // points. The screen holds 4 points, so the oldest pair, 1 and 10, drops out.
        const double values[10] = {1, 10, 2, 20, 3, 30, 4, 40, 5, 50};  // two traces interleaved
        QCOMPARE(PlotStripChart(panel, STRIP, values, 10), 0);
        QCOMPARE(GetStripChartTrace(panel, STRIP, 1), (std::vector<double>{2, 3, 4, 5}));
        QCOMPARE(GetStripChartTrace(panel, STRIP, 2), (std::vector<double>{20, 30, 40, 50}));
        SetTraceAttribute(panel, STRIP, 2, ATTR_TRACE_COLOR, 0x008000);
        QCOMPARE(GetTraceColor(panel, STRIP, 2), 0x008000);
        QCOMPARE(SetCtrlAttribute(panel, STRIP, ATTR_POINTS_PER_SCREEN, 101), 0);
        int points = 0;
        GetCtrlAttribute(panel, STRIP, ATTR_POINTS_PER_SCREEN, &points);
        QCOMPARE(points, 101);
    }

    // A positive shift moves values to higher indexes. With four elements, a shift of 4 or more
    // either way leaves the array as it was.
    void shiftMovesWithZeroFill_data() {
        QTest::addColumn<int>("shift");
        QTest::addColumn<QList<double>>("expected");
        QTest::newRow("towards the end") << 2 << QList<double>{0, 0, 1, 2};
        QTest::newRow("towards the start") << -1 << QList<double>{2, 3, 4, 0};
        QTest::newRow("none") << 0 << QList<double>{1, 2, 3, 4};
        QTest::newRow("whole length refused") << 4 << QList<double>{1, 2, 3, 4};
        QTest::newRow("more refused") << -9 << QList<double>{1, 2, 3, 4};
    }
    void shiftMovesWithZeroFill() {
        QFETCH(int, shift);
        QFETCH(QList<double>, expected);
        double a[4] = {1, 2, 3, 4};
        // Source and target are the same array, so the move has to work in place without
        // overwriting values still to be read.
        Shift(a, 4, shift, a);
        QCOMPARE((QList<double>{a[0], a[1], a[2], a[3]}), expected);
    }

    // Plays both ends of a serial line: the port functions on one side, PtyPeer on the other. The
    // steps build on each other through the bytes left in the receive queue.
    void serialPortOverPty() {
        PtyPeer peer;
        QVERIFY(peer.isOpen());
        // Has to be set before the port is opened, as it leads port 1 to the pseudo-terminal.
        qputenv("RAVOR_PORTS", peer.path().toLocal8Bit());
        QCOMPARE(OpenComConfig(1, "", 19200, 0, 8, 1, 4096, 4096), 0);
        QCOMPARE(OpenComConfig(2, "", 19200, 9, 8, 1, 4096, 4096), int(kComInvalidParameter));

        // On the wire before ComWrt returns.
        QCOMPARE(ComWrt(1, "hello", 5), 5);
        QCOMPARE(peer.readNow(), QByteArray("hello"));

        // Seen without processing events.
        peer.send(QByteArray(10, 'x'));
        // The bytes may take a moment to cross the pseudo-terminal, so the count is polled for up
        // to a second.
        QTRY_COMPARE_WITH_TIMEOUT(GetInQLen(1), 10, 1000);
        char buf[16] = {};
        QCOMPARE(ComRd(1, buf, 4), 4);
        QCOMPARE(GetInQLen(1), 6);
        FlushInQ(1);
        QCOMPARE(GetInQLen(1), 0);

        // The notification runs only while events are processed, and not
        // after it has been removed.
        static int calls = 0;
        // The variable is static so that the lambda can use it without a capture, and thus needs a
        // reset on each run.
        calls = 0;
        // The threshold is 4 bytes, and the callback reads exactly 4, which empties the queue
        // again; one message of four bytes gives one call.
        InstallComCallback(1, LWRS_RECEIVE, 4, 0, [](int port, int, void *) {
            char b[4];
            ComRd(port, b, 4);
            ++calls;
        }, nullptr);
        peer.send("abcd");
        // Asking for the queue length sees the bytes but must not run the callback, so the count
        // is still 0 on the next line.
        QCOMPARE(GetInQLen(1), 4);
        QCOMPARE(calls, 0);
        QTRY_COMPARE(calls, 1);
        // An event mask of 0 with a null function removes the callback.
        InstallComCallback(1, 0, 4, 0, nullptr, nullptr);
        peer.send("efgh");
        // Gives a callback that was still installed ample chance to run. The four bytes then stay
        // in the queue, as nobody reads them.
        for (int i = 0; i < 20; ++i) ProcessSystemEvents();
        QCOMPARE(calls, 1);
        QCOMPARE(GetInQLen(1), 4);

        QCOMPARE(CloseCom(1), 0);
        QCOMPARE(CloseCom(1), int(kComPortNotOpen));
        QCOMPARE(ComWrt(1, "x", 1), int(kComPortNotOpen));
    }

private:
    // Writes the text as UTF-8 and returns the full path. The file is closed when f goes out of
    // scope, so its content is on disk before the caller loads it. Truncating lets rows reuse the
    // same name.
    QString write(const QString &name, const QString &text) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text.toUtf8());
        return f.fileName();
    }

    // Holds the panel files and the test image; the directory is removed along with this object.
    QTemporaryDir dir;
    // Handle from LoadPanel, positive once loading has succeeded.
    int panel = 0;
};

// Supplies main(). The moc file included after it is needed because a class with Q_OBJECT is
// defined in this source file and not in a header.
QTEST_MAIN(PlatformTest)
#include "test_platform.moc"
