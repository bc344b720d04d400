// What the plots and the readouts put on the screen. A plot repaints only
// round what changed in its data, over a kept picture of its axes: after
// every kind of change the window's pixels must be those of a whole paint,
// and a whole paint must be QCustomPlot's own composition of its layers.
// The plots' graph joins runs of points at one height: it must draw the
// library graph's pixels. A readout places its digits itself: exactly
// where drawText puts them.
#include "platform/graph_view.h"
#include "platform/numeric_indicator.h"
#include "platform/plot_graph.h"
#include "platform/userint.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {
// A plot that can also show what QCustomPlot itself would have painted:
// every layer redrawn into its buffer, the buffers laid over the background.
template <class View>
class Composing : public View {
public:
    using View::View;
    // Kept inside a subclass because it reads protected members of QCustomPlot. It replots the
    // widget as a side effect, so a caller that wants the view's own painting has to grab that
    // first.
    QImage composed() {
        // An immediate replot has redrawn the layers into their buffers by the time it returns; a
        // queued one would leave old pixels to be laid together below.
        this->replot(QCustomPlot::rpImmediateRefresh);
        QImage image(this->size(), QImage::Format_RGB32);
        QCPPainter painter(&image);
        // A new QImage holds undefined pixels and the buffers are transparent where nothing is
        // drawn, so the background has to fill the whole image first.
        painter.fillRect(this->rect(), this->mBackgroundBrush);
        for (const auto &buffer : this->mPaintBuffers) buffer->draw(&painter);
        return image;
    }
};

// QImage's comparison counts a different pixel format as a difference, so both sides of every
// comparison are brought to one format.
QImage Rgb32(const QImage &image) { return image.convertToFormat(QImage::Format_RGB32); }

// The widget's pixels in the window as last flushed, not painted afresh.
QImage OnScreen(QWidget *w) {
    // grabWindow takes its offset from the window's corner, not the widget's: the graph placed at
    // (10, 10) is read from (10, 10) of the window.
    const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
    return Rgb32(QGuiApplication::primaryScreen()
                     ->grabWindow(w->window()->winId(), at.x(), at.y(), w->width(), w->height())
                     .toImage());
}

// grab() has the widget paint its full area into a new pixmap, so the result does not depend on
// which parts of the window were repainted before.
QImage WholePaint(QWidget *w) { return Rgb32(w->grab().toImage()); }

// The queued redraw, then the repaint it asks for.
void Settle() {
    // An event posted during one pass may have to wait for the next, so the redraw and the repaint
    // may need one pass each; the third leaves room.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Text for a failure message: how many pixels differ and the smallest rectangle holding them.
// Differences at (3,4) and (10,4) give "2 pixels differ within (3,4) 8x1".
QString Differences(const QImage &a, const QImage &b) {
    // The loops run over a's size, so with unequal sizes b would be read outside its bounds.
    if (a.size() != b.size()) return QStringLiteral("sizes differ");
    int n = 0;
    // Starts as a null rectangle, which a union ignores, so the first differing pixel sets the
    // corner instead of (0,0) being drawn in.
    QRect where;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++n;
                where |= QRect(x, y, 1, 1);
            }
    return QStringLiteral("%1 pixels differ within (%2,%3) %4x%5")
        .arg(n)
        .arg(where.x())
        .arg(where.y())
        .arg(where.width())
        .arg(where.height());
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

class PlotPaintTest : public QObject {
    Q_OBJECT
    QWidget window;
    // Both views are children of window, which deletes them; they live from initTestCase to the
    // end, so the test functions share their state.
    Composing<GraphView> *graph = nullptr;
    Composing<StripChartView> *strip = nullptr;

    // Replaces whatever is plotted with two bars at heights 6 to 9, one from 0 to leftEdge and one
    // from rightEdge to 100, and a block below them that is the same in every call. Calls with
    // different edges therefore differ only near the moved sides: from 30 to 33, just the strip
    // between those two positions changes.
    void bars(double leftEdge, double rightEdge, int colour) {
        graph->deletePlot(VAL_ALL_PLOTS);
        graph->plotRectangle(0, 6, leftEdge, 9, colour, colour);
        graph->plotRectangle(rightEdge, 6, 100, 9, colour, colour);
        graph->plotRectangle(40, 0, 60, 3, 0x00C000, 0x00C000);
    }
    // Appends one sample for each trace, repeated times times. The strip is made with three
    // traces, so the lists passed in this test hold three values.
    void append(std::initializer_list<double> values, int times = 1) {
        const std::vector<double> v(values);
        for (int i = 0; i < times; ++i) strip->append(v.data(), static_cast<int>(v.size()));
    }

private slots:
    void initTestCase() {
        // The two views must not overlap inside the window, or a grab of one would show pixels of
        // the other: the graph covers y 10 to 190, the strip 200 to 450.
        window.resize(700, 500);
        graph = new Composing<GraphView>(2, &window);
        graph->setGeometry(10, 10, 500, 180);
        strip = new Composing<StripChartView>(3, 20, &window);
        strip->setGeometry(10, 200, 500, 250);
        window.show();
        // Until the window is exposed nothing need have been painted to it, and reading its pixels
        // would say nothing about the plots.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Finishes the first paint, so that the first step starts from a window that is already
        // drawn.
        Settle();
    }

    // Each step changes the plots as the live view does, or in a way it
    // might; the steps build on each other.
    void screenShowsAWholePaintAfterEveryChange() {
        const std::vector<std::pair<const char *, std::function<void()>>> steps = {
            {"axes set", [&] {
                 graph->setRange(VAL_XAXIS, 0, 100);
                 graph->setRange(VAL_LEFT_YAXIS, 0, 10);
                 strip->setRange(0, 100);
             }},
            {"bars drawn", [&] { bars(30, 70, 0xFF0000); }},
            {"one bar's side moves", [&] { bars(33, 70, 0xFF0000); }},
            {"both sides move the other way", [&] { bars(20, 75, 0xFF0000); }},
            {"the bars change colour", [&] { bars(20, 75, 0x0000FF); }},
            {"a cursor appears and moves", [&] {
                 // The axis spans 100 units in a view 500 pixels wide, so cursors at 50 and 51 lie
                 // at most 5 pixels apart: repainting round one has to leave its neighbour intact.
                 graph->setCursor(1, 50, 5);
                 graph->setCursor(2, 51, 5);
             }},
            {"a cursor moves again", [&] { graph->setCursor(1, 80, 2); }},
            {"a cursor changes colour", [&] { graph->setCursorColor(2, 0xFF00FF); }},
            {"a thick curve", [&] {
                 // A wide line covers pixels beside its points, so an area worked out from the
                 // data alone would be too small to repaint.
                 const double x[] = {0, 25, 50, 75, 100}, y[] = {1, 9, 2, 8, 3};
                 graph->plotXY(x, y, 5, true, false, 0x008000);
             }},
            {"a curve far beyond the axes and not a number", [&] {
                 // 1e300 lies far outside what a pixel coordinate can hold and NaN has no position
                 // at all, so the changed area cannot simply be taken from the points.
                 const double x[] = {0, 50, 100}, y[] = {1e300, kNaN, -1e300};
                 graph->plotXY(x, y, 3, false, true, 0x000000);
             }},
            {"everything removed", [&] { graph->deletePlot(VAL_ALL_PLOTS); }},
            {"a curve that runs off the axes", [&] {
                 // Unlike the curve before, this one starts within the axes: its first segment is
                 // visible, and the second leaves through the top.
                 const double x[] = {0, 50, 100}, y[] = {2, 3, 1e300};
                 graph->plotXY(x, y, 3, false, false, 0x000080);
             }},
            {"removed again", [&] { graph->deletePlot(VAL_ALL_PLOTS); }},
            {"bars again under new axes", [&] {
                 // The same data now falls on other pixels and the axis labels change, so the kept
                 // picture of the axes is out of date. The outer bars, still drawn to 0 and 100,
                 // also reach past the new range of 10 to 90.
                 graph->setRange(VAL_XAXIS, 10, 90);
                 bars(40, 60, 0xFF0000);
             }},
            {"traces fill the screen", [&] { append({20, 50, 80}, 25); }},
            {"one trace moves, two stay", [&] { append({20, 60, 80}); }},
            {"traces scroll", [&] { append({21, 52, 79}, 3); }},
            {"a trace jumps", [&] { append({95, 5, 80}); }},
            {"beyond the range and not a number", [&] { append({1e300, kNaN, -1e300}); }},
            {"the range changes", [&] { strip->setRange(-50, 150); }},
            {"a trace changes colour", [&] { strip->setTraceColor(2, 0xFF0000); }},
            {"scrolling on", [&] { append({30, 40, 50}, 4); }},
        };
        // Both plots are compared after each step, including the one the step did not touch, and
        // the step's name goes into the failure message.
        for (const auto &[what, change] : steps) {
            change();
            Settle();
            for (QWidget *plot : {static_cast<QWidget *>(graph), static_cast<QWidget *>(strip)}) {
                // The window is read before the whole paint is made, so that the grab cannot
                // influence what is taken as shown.
                const QImage shown = OnScreen(plot), whole = WholePaint(plot);
                QVERIFY2(shown == whole, qPrintable(QStringLiteral("%1, %2: %3")
                                                         .arg(what, plot->metaObject()->className(),
                                                              Differences(shown, whole))));
            }
        }
    }

    // Runs after the steps above and on the same views, so the axis ranges they ended with still
    // hold here.
    void wholePaintIsTheLibrarysOwnComposition() {
        bars(25, 65, 0xFF0000);
        graph->setCursor(1, 45, 4);
        append({10, 60, 90}, 5);
        Settle();
        // Both grabs are taken before the first composed(), whose replot could otherwise hide a
        // stale picture in the view.
        const QImage graphShown = WholePaint(graph), stripShown = WholePaint(strip);
        QVERIFY2(graphShown == graph->composed(), qPrintable(Differences(graphShown, graph->composed())));
        QVERIFY2(stripShown == strip->composed(), qPrintable(Differences(stripShown, strip->composed())));
    }

    // The plots' graph draws a run of points at one height as one line:
    // it must put exactly the pixels of the library's own graph.
    void graphDrawsTheLibrarysPixels_data() {
        QTest::addColumn<std::vector<double>>("values");
        QTest::addColumn<int>("pointsPerKey");  // points between two keys: several to a pixel at 200
        QTest::addColumn<QPen>("pen");
        const QPen line(QColor(200, 0, 0), 1.0);
        std::vector<double> steps;  // flat runs with steps and spikes
        // Points 0 to 29 lie at 40, 30 to 59 at 55.5 and the rest at 20.25, except a single spike
        // to 90 at point 75: a step up, a step down and a run interrupted by one point.
        for (int i = 0; i <= 100; ++i) steps.push_back(i < 30 ? 40 : i < 60 ? 55.5 : i == 75 ? 90 : 20.25);
        std::vector<double> gaps = steps;
        // Point 10 is inside the run at 40 and point 45 inside the one at 55.5, so the line has to
        // break in the middle of a run, not at a step.
        gaps[10] = gaps[45] = kNaN;
        std::vector<double> beyond = steps;
        // Points 20 to 49 go far above the axis range of 0 to 100, replacing the end of one run
        // and the start of the next, so the line leaves the top and comes back.
        for (int i = 20; i < 50; ++i) beyond[static_cast<std::size_t>(i)] = 1e6;
        QTest::newRow("runs a few pixels apart") << steps << 1 << line;
        // 100 keys share at most 503 pixels, about 5 to a key, so 200 points per key put some 40
        // on every pixel column.
        QTest::newRow("runs with points under a pixel apart") << steps << 200 << line;
        QTest::newRow("gaps inside runs") << gaps << 1 << line;
        QTest::newRow("a run beyond the axes") << beyond << 3 << line;
        QTest::newRow("zero-width pen") << steps << 1 << QPen(QColor(0, 0, 0), 0);
        QTest::newRow("dashed: drawn as is") << steps << 1 << QPen(QColor(0, 0, 0), 1, Qt::DashLine);
        QTest::newRow("thick: drawn as is") << steps << 1 << QPen(QColor(0, 0, 0), 3);
    }
    void graphDrawsTheLibrarysPixels() {
        QFETCH(std::vector<double>, values);
        QFETCH(int, pointsPerKey);
        QFETCH(QPen, pen);
        // Draws the same data with the same settings twice, with only the graph's class differing,
        // so a differing pixel comes from PlotGraph.
        const auto draw = [&](bool ours) {
            QCustomPlot plot;
            plot.resize(503, 211);
            plot.setNotAntialiasedElements(QCP::aeAll);
            plot.xAxis->setRange(0, 100);
            plot.yAxis->setRange(0, 100);
            // A graph registers itself with the plot of its axes, which then owns it, so nothing
            // is deleted here.
            QCPGraph *g = ours ? new PlotGraph(plot.xAxis, plot.yAxis) : new QCPGraph(plot.xAxis, plot.yAxis);
            g->setPen(pen);
            // Repeats each value at evenly spaced keys up to the next one: with 3 points per key,
            // value 29 sits at 29, 29.33 and 29.67, and value 30 starts at 30.
            for (std::size_t i = 0; i + 1 < values.size(); ++i)
                for (int k = 0; k < pointsPerKey; ++k)
                    g->addData(static_cast<double>(i) + static_cast<double>(k) / pointsPerKey, values[i]);
            // The last value gets one point, which ends the 101 values exactly at key 100, the
            // edge of the axis. An empty list must not come here, since back() needs an element.
            g->addData(static_cast<double>(values.size() - 1), values.back());
            return Rgb32(plot.toPixmap().toImage());
        };
        const QImage ours = draw(true), library = draw(false);
        QVERIFY2(ours == library, qPrintable(Differences(ours, library)));
    }

    void readoutDigitsSitWhereDrawTextPutsThem_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("enabled");
        // The heights mix even and odd, because centring text vertically rounds differently for
        // the two.
        QTest::newRow("zero") << 0.0 << 0 << 20 << true;
        QTest::newRow("negative, two decimals") << -45.67 << 2 << 21 << true;
        QTest::newRow("wide number, odd height") << 1234567.0 << 0 << 23 << true;
        QTest::newRow("dimmed") << 512.5 << 1 << 20 << false;
        QTest::newRow("not finite: drawn as text") << std::numeric_limits<double>::infinity() << 0 << 20 << true;
    }
    void readoutDigitsSitWhereDrawTextPutsThem() {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(int, height);
        QFETCH(bool, enabled);
        NumericIndicator readout(decimals);
        readout.resize(90, height);
        readout.setEnabled(enabled);
        readout.setNumber(value);

        // The expected picture repeats the readout's colours, frame and margins as literals, so a
        // change to its look has to be made here as well.
        QImage expected(readout.size(), QImage::Format_RGB32);
        {
            // The braces end the painter before the image is compared.
            QPainter p(&expected);
            p.fillRect(readout.rect(), QColor(0xF2, 0xF4, 0xF7));
            p.setPen(QColor(0xA8, 0xB0, 0xBA));
            // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and
            // height, so it is shrunk by one to keep the right and bottom lines inside.
            p.drawRect(readout.rect().adjusted(0, 0, -1, -1));
            p.setFont(readout.font());
            p.setPen(readout.palette().color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
            // Margins of 4 on the left and 6 on the right leave 80 of the 90 pixels for the text,
            // which is set against the right one.
            p.drawText(readout.rect().adjusted(4, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter, readout.text());
        }
        const QImage shown = WholePaint(&readout);
        QVERIFY2(shown == expected, qPrintable(readout.text() + ": " + Differences(shown, expected)));
    }
};

// Creates the QApplication before the test object, which needs it because its window member is a
// widget.
QTEST_MAIN(PlotPaintTest)
#include "test_plot_paint.moc"
