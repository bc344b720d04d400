// The video graph: the curve's pixel positions and the threshold line.
#include "live_views_fixture.h"

using namespace ravor;
using namespace live_views;

// Checks the two plots of the video graph, the sensor curve and the threshold line, by typing into
// the real threshold box and reading back what was drawn. The keystrokes sent by typeThreshold
// trigger the drawing, which takes its data from adcbuf, a position array and the typed value.
// These buffers are globals shared by the tests, so a test has to fill them before it types.
class VideoGraphTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(ShowProgramPanels()); }
    void init() { ResetLiveViews(); }

    void videoCurvePositions_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("offset");  // of the positions drawn against
        QTest::newRow("xArray") << 0 << 0.0;
        QTest::newRow("type 103: xSArray") << 103 << 0.5;
    }
    void videoCurvePositions() {
        QFETCH(int, type);
        QFETCH(double, offset);
        ccdtype = quint16(type);
        // The two position arrays differ by 0.5 at each index, so the drawn x values show which
        // one was used. The modulo keeps the samples within the axis range of 0 to 1023.
        for (int i = 0; i < kVideoSamples; ++i) {
            xArray[i] = 4.0 * i;
            xSArray[i] = 4.0 * i + 0.5;
            adcbuf[i] = quint16(i * 4 % 1024);
        }
        // Differs from the 300 typed next, so the check near the end can tell that the redraw left
        // vThd alone.
        vThd = 512;
        typeThreshold(300);
        const auto plots = GetGraphPlots(pHandle, PANEL_VIDEOGRAPH);
        QCOMPARE(int(plots.size()), 2);
        const PlotInfo &curve = plots[0], &line = plots[1];
        QCOMPARE(curve.kind, PlotInfo::XY);
        QCOMPARE(curve.color, 0xFF0000);
        QCOMPARE(line.color, 0x008000);
        QVERIFY(curve.thick && line.thick);
        QCOMPARE(int(curve.xs.size()), kVideoSamples);
        QCOMPARE(int(line.ys.size()), kVideoSamples);
        for (int i = 0; i < kVideoSamples; ++i) {
            QCOMPARE(curve.xs[std::size_t(i)], 4.0 * i + offset);
            QCOMPARE(line.xs[std::size_t(i)], 4.0 * i + offset);
            QCOMPARE(curve.ys[std::size_t(i)], double(adcbuf[i]));
            QCOMPARE(line.ys[std::size_t(i)], 300.0);
        }
        QCOMPARE(Range(PANEL_VIDEOGRAPH, VAL_LEFT_YAXIS), QPointF(0.0, 1023.0));
        QCOMPARE(vThd, quint16(512));  // taken from the box only when the panel is read
        std::fill(std::begin(adcbuf), std::end(adcbuf), 0);
    }

    // Before any video data the curve lies on 0; every keystroke redraws.
    void thresholdRedrawsAtOnce() {
        std::fill(std::begin(adcbuf), std::end(adcbuf), 0);
        // Removes earlier plots, so the two counted below come from this typing.
        DeleteGraphPlot(pHandle, PANEL_VIDEOGRAPH, VAL_ALL_PLOTS, VAL_DELAYED_DRAW);
        typeThreshold(7);
        auto plots = GetGraphPlots(pHandle, PANEL_VIDEOGRAPH);
        QCOMPARE(int(plots.size()), 2);  // the old curve is replaced, not added to
        QVERIFY(std::all_of(plots[0].ys.begin(), plots[0].ys.end(), [](double v) { return v == 0.0; }));
        QVERIFY(std::all_of(plots[1].ys.begin(), plots[1].ys.end(), [](double v) { return v == 7.0; }));
        QVERIFY(std::all_of(std::begin(thdArray), std::end(thdArray), [](unsigned short v) { return v == 7; }));
    }

    void thresholdActsOnValueChangedOnly() {
        DeleteGraphPlot(pHandle, PANEL_VIDEOGRAPH, VAL_ALL_PLOTS, VAL_DELAYED_DRAW);
        // Had the commit redrawn the graph, the 300 set below would have replaced this 99.
        std::fill(std::begin(thdArray), std::end(thdArray), 99);
        SetCtrlVal(pHandle, PANEL_NUMVideoThreshold, 300);
        CC_NUMVideoThreshold(pHandle, PANEL_NUMVideoThreshold, EVENT_COMMIT, nullptr, 0, 0);
        QVERIFY(GetGraphPlots(pHandle, PANEL_VIDEOGRAPH).empty());
        QCOMPARE(thdArray[0], quint16(99));
    }

private:
    // Types the threshold into the real box, as a user does.
    void typeThreshold(int value) {
        auto *box = qobject_cast<QAbstractSpinBox *>(GetCtrlWidget(pHandle, PANEL_NUMVideoThreshold));
        QVERIFY(box);
        box->setFocus();
        // Selects the old text, so the digits replace it instead of being added to it.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::number(value));
        // No Enter is sent: the box must already hold the new value while it is being edited.
        unsigned short now = 0;
        GetCtrlVal(pHandle, PANEL_NUMVideoThreshold, &now);
        QCOMPARE(int(now), value);
    }
};

QTEST_MAIN(VideoGraphTest)
#include "test_video_graph.moc"
