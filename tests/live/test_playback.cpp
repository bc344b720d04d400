// Playing a recording back on the real panels (offscreen), no sensor: opened
// from the strip chart's menu and by Ctrl+O, worked by keys and by screen
// reader in its window; after each step the readouts, the bar graph, the
// strip chart and the statistics show that line's values; bad lines are
// named and never drawn while the rest plays; the sensor's controls are
// dimmed throughout and as before afterwards; no playback while a loop runs.
#include "link/frame.h"
#include "live/gui.h"
#include "live/graph_export.h"
#include "live/live_statistics.h"
#include "live/playback.h"
#include "live/statistics_window.h"
#include "platform/file_select.h"
#include "platform/panel_title.h"
#include "platform/player_window.h"
#include "support/context_menu_probe.h"
#include "support/panel_fixture.h"
#include "support/status_texts.h"

#include <QAbstractButton>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QFile>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <memory>

using namespace ravor;

namespace {
const char *const kHeader =
    "time,seconds [s],Ledge [pixel],Redge [pixel],Mvalue [pixel],umValue [µm],tVal [pixel],tTol [pixel],"
    "edcnt [edges],mvstart [word],mvend [word],pixdelta [word],anaMax [word],anaMin [word],in0 [word]";

// Line k's thirteen values, each different from line to line; the
// micrometre value needs both of its words.
std::array<unsigned, 13> Values(int k) {
    const unsigned u = static_cast<unsigned>(k);
    return {300 + 10 * u, 700 + 20 * u, 500 + u, 100000 + u, 500, 10 + u, 2, 1, 2, 3, 600 + u, 400 + u, u};
}

// A recording line for frame k, recorded at `seconds`.
QByteArray Line(int k, double seconds) {
    QByteArray line = "2025-03-07T14:05:09.042+01:00," + QByteArray::number(seconds, 'f', 3);
    for (unsigned v : Values(k)) line += "," + QByteArray::number(v);
    return line + "\n";
}

// Frames 10 s apart: at x1 no frame follows by itself while a test looks.
QByteArray Recording(int frames) {
    QByteArray text = QByteArray(kHeader) + "\n";
    for (int k = 0; k < frames; ++k) text += Line(k, 10.0 * k);
    return text;
}

unsigned Readout(int id) {
    unsigned v = 0;
    GetCtrlVal(pHandle, id, &v);
    return v;
}

// What the views show of the frame now, against line k's values.
void CheckShows(int k) {
    const auto v = Values(k);
    const QList<unsigned> shown = {Readout(PANEL_NUMLedge),   Readout(PANEL_NUMRedge),     Readout(PANEL_NUMMvalue),
                                   Readout(PANEL_NUMumValue), Readout(PANEL_NUMSetpoint),  Readout(PANEL_NUMTolerance),
                                   Readout(PANEL_NUMAnaMax),  Readout(PANEL_NUMAnaMin),    Readout(PANEL_NUMMvalue2)};
    const QList<unsigned> expected = {v[0], v[1], v[2], v[3], v[4], v[5], v[10], v[11], v[2]};
    QCOMPARE(shown, expected);
    QCOMPARE(BarCursor(kPositionCursor).x(), (v[0] + v[1]) / 2.0);  // eMode 2: the middle of the edges
    QCOMPARE(arrayNORM[kStripSamples * kStripTraces - kStripTraces + kTraceMeasured], double(v[2]));
    QCOMPARE(in0, static_cast<unsigned short>(v[12]));
}

QWidget *Player() { return PlayerWindow(); }

// A button of the window by the name a screen reader reads.
QAbstractButton *Control(const QString &accessibleName) {
    if (!Player()) return nullptr;
    for (QAbstractButton *w : Player()->findChildren<QAbstractButton *>())
        if (QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
            face && face->text(QAccessible::Name) == accessibleName)
            return w;
    return nullptr;
}

void Keys(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::AltModifier) {
    QVERIFY(Player());
    Player()->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), Player());
    QTest::keyClick(Player(), key, modifiers);
}

int SliderValue() {
    auto *slider = Player() ? Player()->findChild<QSlider *>() : nullptr;
    QAccessibleInterface *face = slider ? QAccessible::queryAccessibleInterface(slider) : nullptr;
    return face && face->valueInterface() ? face->valueInterface()->currentValue().toInt() : -1;
}

const int kLinkControls[] = {PANEL_BTNRun,      PANEL_BTNVideo,    PANEL_BTNGet,  PANEL_BTNSend,
                             PANEL_ButtonTeach, PANEL_ButtonReset, PANEL_DropDCom};
}  // namespace

class PlaybackTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(ShowProgramPanels());
        QVERIFY(dir.isValid());
        InstallGraphExport();
        OfferStatistics();
        OfferPlayback();
        eMode = 2;
    }

    void cleanup() {
        StopPlayback();
        SetFileSelectHandler({});
        QTest::qWait(0);
    }

    // Opened from the strip chart's menu by keyboard: the window says what
    // plays, the sensor's controls are dimmed; each step by key shows the
    // next line everywhere; the slider, read as a screen reader reads it,
    // follows, and End and Home on it move to the last and first line. Stop
    // puts back the controls, the title and the sensor's setpoint.
    void steps_through_a_recording() {
        const QString path = Write("steps.csv", Recording(5));
        tVal = 321;
        tTol = 7;
        const std::string title = PanelTitle(pHandle);
        AnswerWith(path);
        QMenu *menu = OpenMenuByKeyboard(GetCtrlWidget(pHandle, PANEL_STRIPCHART));
        QVERIFY(menu);
        QVERIFY(AccessibleItemNames(menu).contains("Open recording..."));
        QTest::keyClick(menu, Qt::Key_O);  // its access key
        QVERIFY(QTest::qWaitFor([] { return PlaybackActive(); }, 2000));
        Keys(Qt::Key_P);  // pause before the second frame is due
        QTRY_VERIFY(Control("Pause")->isChecked());  // a key or an action clicks as a user would, not at once

        QCOMPARE(Player()->windowTitle(), QString("Playback: steps.csv"));
        QVERIFY(QString::fromStdString(PanelTitle(pHandle)).endsWith("recording steps.csv"));
        for (int id : kLinkControls) QCOMPARE(Dimmed(id), 1);
        QVERIFY(!LiveLoopMayStart());
        CheckShows(0);
        QCOMPARE(LiveStatistics().Frames(), 1u);

        for (int k = 1; k < 5; ++k) {
            Keys(Qt::Key_F);
            QTRY_COMPARE(SliderValue(), k);
            CheckShows(k);
            QCOMPARE(LiveStatistics().Frames(), std::uint64_t(k + 1));
        }
        Keys(Qt::Key_F);  // past the end: still the last line
        QTRY_VERIFY(StatusText().contains("played to its end"));
        CheckShows(4);

        auto *slider = Player()->findChild<QSlider *>();
        QCOMPARE(slider->accessibleName(), QString("Position"));
        QVERIFY(slider->accessibleDescription().contains("Frame 5 of 5"));
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_Home);
        CheckShows(0);
        QTest::keyClick(slider, Qt::Key_Right);
        CheckShows(1);
        QCOMPARE(LiveStatistics().Frames(), 1u);  // counted afresh from where it moved

        QTest::mouseClick(Button(PANEL_BTNStop), Qt::LeftButton);
        QVERIFY(!PlaybackActive());
        QVERIFY(!Player());
        for (int id : kLinkControls) QCOMPARE(Dimmed(id), 0);
        QCOMPARE(PanelTitle(pHandle), title);
        QCOMPARE(tVal, static_cast<unsigned short>(321));
        QCOMPARE(tTol, static_cast<unsigned short>(7));
        QVERIFY(LiveLoopMayStart());
    }

    // Ctrl+O; the speed and the other controls through their accessible
    // names and actions, as a screen reader works them: x16 plays the 40 s
    // recording to its end within seconds; the window's Stop playback ends it.
    void speed_and_screen_reader() {
        const QString path = Write("speed.csv", Recording(5));
        AnswerWith(path);
        QWidget *panel = GetPanelWidget(pHandle);
        panel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(panel));
        QTest::keyClick(panel, Qt::Key_O, Qt::ControlModifier);
        QVERIFY(QTest::qWaitFor([] { return PlaybackActive(); }, 2000));

        for (const QString name : {"Pause", "Step forward", "Speed ×1", "Speed ×4", "Speed ×16", "Stop playback"})
            QVERIFY2(Control(name), qPrintable(name));
        QVERIFY(Control("Speed ×1")->isChecked());
        Press(Control("Pause"));
        QTRY_VERIFY(Control("Pause")->isChecked());
        Press(Control("Step forward"));
        QTRY_COMPARE(SliderValue(), 1);
        CheckShows(1);

        Keys(Qt::Key_6);  // x16
        QTRY_VERIFY(Control("Speed ×16")->isChecked());
        Press(Control("Pause"));  // resume
        QTRY_VERIFY(!Control("Pause")->isChecked());
        // 30 recorded seconds at x16 take about 2 s; at x1 they would take 30.
        QVERIFY(QTest::qWaitFor([] { return StatusText().contains("played to its end"); }, 15000));
        CheckShows(4);

        Press(Control("Stop playback"));
        QTRY_VERIFY(!PlaybackActive());
        QVERIFY(!Player());
    }

    // Files that are no recording or hold bad lines: the status box names
    // the line; a bad line is never drawn and the lines after it play.
    void bad_files_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QList<int>>("drawn");  // the fixture lines shown step by step
        const QByteArray header = QByteArray(kHeader) + "\n";
        QTest::newRow("another header") << QByteArray("sample,upper,lower\n" + Line(0, 0)) << "line 1: the header"
                                        << QList<int>{};
        QTest::newRow("empty") << QByteArray() << "line 1: the file is empty" << QList<int>{};
        QTest::newRow("cut last line") << header + Line(0, 0) + Line(1, 10) + Line(2, 20).left(30)
                                       << "line 4: the line is cut" << QList<int>{0, 1};
        QTest::newRow("garbled line") << header + Line(0, 0) + "2025-03-07T14:05:09.042+01:00,zz,\x01\x02\n" +
                                             Line(2, 20) + Line(3, 30)
                                      << "line 3:" << QList<int>{0, 2, 3};
        QByteArray tooLarge = Line(1, 10);
        tooLarge.replace(",501,", ",70000,");  // Mvalue past its word
        QTest::newRow("out of range") << header + Line(0, 0) + tooLarge + Line(2, 20)
                                      << "line 3: Mvalue [pixel] is \"70000\", more than it holds" << QList<int>{0, 2};
        QTest::newRow("bad lines for more than a turn")
            << header + Line(0, 0) + QByteArray("garbage\n").repeated(2500) + Line(1, 10) << "line 3: the line is cut"
            << QList<int>{0, 1};
        QTest::newRow("binary line") << header + QByteArray(600, '\xff') + "\n" + Line(1, 10)
                                     << "line 2: the line is longer" << QList<int>{1};
    }
    void bad_files() {
        QFETCH(QByteArray, content);
        QFETCH(QString, named);
        QFETCH(QList<int>, drawn);
        StatusTexts texts;
        QVERIFY(texts.valid());
        const bool played = PlayRecording(Write("bad.csv", content).toStdString());
        QCOMPARE(played, !drawn.isEmpty());
        if (played) Control("Pause")->click();  // before any event: the first frame only
        for (qsizetype i = 1; i < drawn.size(); ++i) Control("Step forward")->click();
        bool found = false;
        for (const QString &text : texts.texts) found = found || text.contains("bad.csv: " + named);
        QVERIFY2(found, qPrintable(texts.texts.join(" | ")));
        if (played) {
            // A run of bad lines is read a turn at a time, between events.
            QTRY_COMPARE(Readout(PANEL_NUMLedge), Values(drawn.last())[0]);
            CheckShows(drawn.last());
            QCOMPARE(LiveStatistics().Frames(), std::uint64_t(drawn.size()));  // the bad line not counted
            Control("Step forward")->click();
            QVERIFY(StatusText().contains("played to its end"));
        } else {
            QVERIFY(!Player());
            for (int id : kLinkControls) QCOMPARE(Dimmed(id), 0);
        }
    }

    // A loop that runs keeps a recording from starting.
    void not_while_a_loop_runs() {
        const QString path = Write("busy.csv", Recording(2));
        {
            const LiveLoopScope loop;
            QVERIFY(!PlayRecording(path.toStdString()));
        }
        QVERIFY(!PlaybackActive());
        QVERIFY(!Player());
        QVERIFY(StatusText().startsWith("Recording not played"));
        QVERIFY(PlayRecording(path.toStdString()));
    }

private:
    QString Write(const QString &name, const QByteArray &content) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) return {};
        return file.fileName();
    }

    static void AnswerWith(const QString &path) {
        SetFileSelectHandler([path](const FileSelectRequest &, std::string *chosen) {
            *chosen = path.toStdString();
            return VAL_EXISTING_FILE_SELECTED;
        });
    }

    // The control's default action, as assistive technology presses it.
    static void Press(QWidget *control) {
        QVERIFY(control);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
        QVERIFY(face && face->actionInterface());
        const QStringList actions = face->actionInterface()->actionNames();
        const QString action = actions.contains(QAccessibleActionInterface::toggleAction())
                                   ? QAccessibleActionInterface::toggleAction()
                                   : QAccessibleActionInterface::pressAction();
        face->actionInterface()->doAction(action);
    }

    QTemporaryDir dir;
};

QTEST_MAIN(PlaybackTest)
#include "test_playback.moc"
