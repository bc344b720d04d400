// Recording run frames to a CSV file, end to end against the simulated
// sensor through the real Record, Run, Video and Stop buttons: the file
// read back against what the panel showed, the dialog cancelled, files
// that cannot be recorded to, a write failing part-way, appending.
#include "link/com232.h"
#include "live/gui.h"
#include "live/record.h"
#include "platform/file_select.h"
#include "platform/graph_view.h"
#include "platform/observe.h"
#include "platform/userint.h"
#include "support/loop_guard.h"
#include "support/panel_fixture.h"
#include "support/sim_port.h"
#include "support/status_texts.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/resource.h>

#include <memory>

using namespace ravor;

namespace {
const QString kHeader = QString::fromUtf8(
    "time,seconds [s],Ledge [pixel],Redge [pixel],Mvalue [pixel],umValue [µm],tVal [pixel],tTol [pixel],"
    "edcnt [edges],mvstart [word],mvend [word],pixdelta [word],anaMax [word],anaMin [word],in0 [word]");
const QRegularExpression kLocalTime(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)");
const QRegularExpression kSeconds(R"(^\d+\.\d{3}$)");

// Frames the notification took while a loop ran.
int gFramesWhileRunning = 0;
void CountingNotification(int port, int mask, void *data) {
    const int before = rx_flag;  // a call that only drops leftovers takes no frame
    RX_Receive_Function(port, mask, data);
    if (stop_flag == 0 && before == 0 && rx_flag == 1) ++gFramesWhileRunning;
}

// The thirteen live values as a row of the file holds them, from the
// readouts where the panel shows them (anaMin as shown: 1023 reads 1).
QList<qlonglong> PanelShows() {
    const auto shown = [](int id) {
        unsigned int v = 0;
        GetCtrlVal(pHandle, id, &v);
        return qlonglong(v);
    };
    return {shown(PANEL_NUMLedge),     shown(PANEL_NUMRedge),     shown(PANEL_NUMMvalue), shown(PANEL_NUMumValue),
            shown(PANEL_NUMSetpoint),  shown(PANEL_NUMTolerance), edcnt,                  mvstart,
            mvend,                     pixdelta,                  shown(PANEL_NUMAnaMax), shown(PANEL_NUMAnaMin),
            in0};
}

struct Csv {
    QString header;
    QList<QStringList> rows;
    bool endsWithWholeLine = false;
};
Csv ReadCsv(const QString &path) {
    QFile file(path);
    Csv csv;
    if (!file.open(QIODevice::ReadOnly)) return csv;
    const QByteArray data = file.readAll();
    csv.endsWithWholeLine = data.endsWith('\n');
    QList<QByteArray> lines = data.split('\n');
    lines.removeLast();  // after the last "\n", or the cut line
    if (lines.isEmpty()) return csv;
    csv.header = QString::fromUtf8(lines.takeFirst());
    for (const QByteArray &line : lines) csv.rows << QString::fromLatin1(line).split(',');
    return csv;
}

// The values of a row in the panel's terms.
QList<qlonglong> Values(const QStringList &row) {
    QList<qlonglong> values;
    for (int i = 2; i < row.size(); ++i) values << row[i].toLongLong();
    if (values.size() > 11 && values[11] == 1023) values[11] = 1;
    return values;
}

// Rows well formed, times and seconds never going back.
void CheckRows(const QList<QStringList> &rows) {
    QDateTime lastTime;
    double lastSeconds = 0;
    for (const QStringList &row : rows) {
        QCOMPARE(row.size(), 15);
        QVERIFY2(kLocalTime.match(row[0]).hasMatch(), qPrintable(row[0]));
        QVERIFY2(kSeconds.match(row[1]).hasMatch(), qPrintable(row[1]));
        const QDateTime time = QDateTime::fromString(row[0], Qt::ISODateWithMs);
        QVERIFY(time.isValid());
        QVERIFY(!lastTime.isValid() || time >= lastTime);
        QVERIFY(row[1].toDouble() >= lastSeconds);
        lastTime = time;
        lastSeconds = row[1].toDouble();
    }
}

// True while this process holds the file open.
bool HeldOpen(const QString &path) {
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds("/proc/self/fd");
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System))
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target) return true;
    return false;
}

bool RecordOn() {
    int on = -1;
    GetCtrlVal(pHandle, PANEL_TOGGBTN_Record, &on);
    return on == 1 && qobject_cast<QAbstractButton *>(Button(PANEL_TOGGBTN_Record))->isChecked();
}

unsigned Recorded() {
    unsigned count = ~0u;
    return GetCtrlVal(pHandle, PANEL_RecordCount, &count) == 0 ? count : ~0u;
}

enum How { kMouse, kSpaceKey, kToggleAction };
bool PressRecord(How how) {
    auto *button = qobject_cast<QAbstractButton *>(Button(PANEL_TOGGBTN_Record));
    if (!button) return false;
    if (how == kMouse) {
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
    if (how == kToggleAction) {  // what a screen reader does
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
        if (!face || !face->actionInterface()) return false;
        const bool before = button->isChecked();
        face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        return QTest::qWaitFor([&] { return button->isChecked() != before; }, 1000);  // the click comes queued
    }
    if (!button->window()->isActiveWindow()) {
        button->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(button->window())) return false;
    }
    button->setFocus(Qt::TabFocusReason);
    if (QApplication::focusWidget() != button) return false;
    QTest::keyClick(button, Qt::Key_Space);
    return true;
}
}  // namespace

class RecordTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(ShowProgramPanels());
        QVERIFY(dir.isValid());
        qputenv("HOME", QFile::encodeName(dir.path()));
        getrlimit(RLIMIT_FSIZE, &sizeLimit);
    }

    void init() {
        InitVars();
        ccdtype = 0;
        ccdmaxpixel = 1024;
        gFramesWhileRunning = 0;
        asked.clear();
        QTest::qWait(50);  // the start-up redraw of the bar graph is not a frame
        shown.clear();
        auto *bar = qobject_cast<PlotView *>(GetCtrlWidget(pHandle, PANEL_BARGRAPH));
        QVERIFY(bar);
        redraws = connect(bar, &PlotView::redrawn, [this] { shown << PanelShows(); });
        safety = std::make_unique<LoopGuard>();
    }

    void cleanup() {
        setrlimit(RLIMIT_FSIZE, &sizeLimit);
        disconnect(redraws);
        safety.reset();
        EndRecording();
        SetFileSelectHandler({});
        stop_flag = 1;
        CloseCom(com);
        sim.reset();
    }

    // Runs first, while no file has been chosen yet: the proposal is a
    // fresh name in the home folder.
    void cancelledDialogLeavesTheToggleOff() {
        SetFileSelectHandler([this](const FileSelectRequest &request, std::string *) {
            asked << request;
            return int(VAL_NO_FILE_SELECTED);
        });
        SetCtrlVal(pHandle, PANEL_STATUS, "before");
        QVERIFY(PressRecord(kMouse));
        QVERIFY(!RecordOn());
        QCOMPARE(StatusText(), QString("before"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(QString::fromStdString(asked[0].defaultDirectory), dir.path());
        QVERIFY2(QRegularExpression(R"(^ravor-\d{8}-\d{6}\.csv$)")
                     .match(QString::fromStdString(asked[0].defaultFileName))
                     .hasMatch(),
                 asked[0].defaultFileName.c_str());
        QCOMPARE(QString::fromStdString(asked[0].fileFilter), QString("*.csv"));
        QCOMPARE(asked[0].buttonLabel, int(VAL_SAVE_BUTTON));
        QCOMPARE(asked[0].restrictExtension, 1);
        QVERIFY(!asked[0].askBeforeReplacing);  // lines are appended, nothing is replaced
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    // Every frame taken while a loop runs is one line, holding what the
    // panel showed for it; the toggle works by mouse, keyboard and screen reader.
    void recordsEveryFrameTaken_data() {
        QTest::addColumn<int>("loop");
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("frames");
        QTest::newRow("run loop, mouse") << int(PANEL_BTNRun) << int(kMouse) << 15;
        QTest::newRow("video loop, Space key") << int(PANEL_BTNVideo) << int(kSpaceKey) << 4;
        QTest::newRow("run loop, accessibility toggle") << int(PANEL_BTNRun) << int(kToggleAction) << 10;
    }
    void recordsEveryFrameTaken() {
        QFETCH(int, loop);
        QFETCH(int, how);
        QFETCH(int, frames);
        const QString path = dir.filePath(QTest::currentDataTag() + QString(".csv"));
        choose(path);
        QVERIFY(startSim());
        QVERIFY(PressRecord(How(how)));
        QVERIFY(RecordOn());
        QCOMPARE(ReadCsv(path).header, kHeader);
        QCOMPARE(Recorded(), 0u);

        runFor(loop, frames);
        QVERIFY(RecordOn());  // a loop's end leaves the recording on
        QVERIFY(HeldOpen(path));
        QVERIFY(PressRecord(How(how)));
        QVERIFY(!RecordOn());
        QVERIFY(!HeldOpen(path));

        const Csv csv = ReadCsv(path);
        QCOMPARE(csv.header, kHeader);
        QVERIFY(csv.endsWithWholeLine);
        QVERIFY(csv.rows.size() >= frames);
        if (loop == PANEL_BTNRun) QCOMPARE(csv.rows.size(), gFramesWhileRunning);
        QCOMPARE(csv.rows.size(), shown.size());  // one redraw per frame taken
        CheckRows(csv.rows);
        for (int i = 0; i < csv.rows.size(); ++i) QCOMPARE(Values(csv.rows[i]), shown[i]);
        QCOMPARE(Recorded(), unsigned(csv.rows.size()));

        // Screen readers find the count under the readout's caption.
        QAccessibleInterface *readout = QAccessible::queryAccessibleInterface(Button(PANEL_RecordCount));
        QVERIFY(readout);
        QCOMPARE(readout->text(QAccessible::Name), QString("Frames recorded"));
        QCOMPARE(readout->text(QAccessible::Value), QString::number(csv.rows.size()));
        QCOMPARE(Button(PANEL_TOGGBTN_Record)->accessibleName(), QString("Record"));
    }

    // Record pressed during a run: the loop goes on while the dialog is
    // open (the answer comes in meanwhile), and every frame drawn after the
    // file is chosen is a line.
    void recordStartedDuringARun() {
        const QString path = dir.filePath("during.csv");
        SetFileSelectHandler([path](const FileSelectRequest &, std::string *chosen) {
            QTest::qWait(2000);  // the user takes longer than the line's time-out
            *chosen = QFile::encodeName(path).toStdString();
            return int(VAL_NEW_FILE_SELECTED);
        });
        QVERIFY(startSim());
        enum { kBefore, kChoosing, kRecording } step = kBefore;
        int shownBefore = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (step == kBefore && shown.size() >= 3) {
                step = kChoosing;
                PressRecord(kMouse);  // the dialog runs in here
                shownBefore = shown.size();
                step = kRecording;
            }
            if (step != kRecording || shown.size() - shownBefore < 5 || graphrefresh) return;
            poll.stop();
            QTest::mouseClick(Button(PANEL_BTNStop), Qt::LeftButton);
        });
        poll.start(2);
        QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);
        QTest::qWait(100);

        QCOMPARE(StatusText(), kLineOk);
        QVERIFY(RecordOn());
        const Csv csv = ReadCsv(path);
        QCOMPARE(csv.rows.size(), shown.size() - shownBefore);
        CheckRows(csv.rows);
        for (int i = 0; i < csv.rows.size(); ++i) QCOMPARE(Values(csv.rows[i]), shown[shownBefore + i]);
    }

    // Lines go on across runs, and across recordings into the same file
    // under its one header; between runs nothing is written.
    void recordingAcrossRunsAppends() {
        const QString path = dir.filePath("runs.csv");
        choose(path);
        QVERIFY(startSim());
        QVERIFY(PressRecord(kMouse));
        runFor(PANEL_BTNRun, 5);
        const int firstRun = gFramesWhileRunning;
        QTest::qWait(200);
        QCOMPARE(ReadCsv(path).rows.size(), firstRun);
        runFor(PANEL_BTNRun, 5);
        QVERIFY(PressRecord(kMouse));
        const int firstRecording = gFramesWhileRunning;

        QVERIFY(PressRecord(kMouse));  // the same file again
        QVERIFY(RecordOn());
        QCOMPARE(QString::fromStdString(asked.last().defaultDirectory), dir.path() + '/');
        runFor(PANEL_BTNRun, 5);
        QVERIFY(PressRecord(kMouse));

        const Csv csv = ReadCsv(path);
        QCOMPARE(csv.header, kHeader);
        QCOMPARE(csv.rows.size(), gFramesWhileRunning);
        QCOMPARE(Recorded(), unsigned(gFramesWhileRunning - firstRecording));
        CheckRows(csv.rows.mid(0, firstRecording));
        CheckRows(csv.rows.mid(firstRecording));
        // Both recordings took frames (a run ended by a time-out may have
        // none), and the second's clock starts afresh.
        QVERIFY2(firstRecording > 0 && firstRecording < csv.rows.size(),
                 qPrintable(QString("%1 of %2 lines in the first recording").arg(firstRecording).arg(csv.rows.size())));
        QVERIFY(csv.rows[firstRecording][1].toDouble() < csv.rows[firstRecording - 1][1].toDouble());
        QVERIFY(shown.size() >= csv.rows.size());
        for (int i = 0; i < csv.rows.size(); ++i) QCOMPARE(Values(csv.rows[i]), shown[i]);
    }

    // A file that cannot take a recording leaves the toggle off, says why,
    // and is left as it was.
    void refusedFileLeavesTheToggleOff_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("status");
        QTest::newRow("disk full") << "/dev/full" << QByteArray() << "Recording not started: No space left on device";
        QTest::newRow("no such folder") << "missing/x.csv" << QByteArray()
                                        << "Recording not started: No such file or directory";
        QTest::newRow("another file") << "other.csv" << QByteArray("a,b\n1,2\n")
                                      << "Recording not started: the file holds something other than a recording";
        QTest::newRow("a cut header") << "cut.csv" << kHeader.left(20).toUtf8()
                                      << "Recording not started: the file holds something other than a recording";
    }
    void refusedFileLeavesTheToggleOff() {
        QFETCH(QString, path);
        QFETCH(QByteArray, content);
        QFETCH(QString, status);
        if (QDir::isRelativePath(path)) path = dir.filePath(path);
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        choose(path);
        QVERIFY(PressRecord(kMouse));
        QVERIFY(!RecordOn());
        QCOMPARE(StatusText(), status);
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), content);
        }
    }

    // The file reaches its size limit during a run: the line that did not
    // fit is taken off again, the recording stops and says why, and the
    // loop runs on.
    void failedWriteStopsTheRecording() {
        const QString path = dir.filePath("limit.csv");
        choose(path);
        QVERIFY(startSim());
        QVERIFY(PressRecord(kMouse));
        const qint64 header = QFileInfo(path).size();
        rlimit limit = sizeLimit;
        limit.rlim_cur = rlim_t(header + 250);  // three lines and part of the fourth
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);

        int framesWhenStopped = -1;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (framesWhenStopped < 0 && !RecordOn()) framesWhenStopped = gFramesWhileRunning;
            if (framesWhenStopped < 0 || gFramesWhileRunning < framesWhenStopped + 3 || graphrefresh) return;
            poll.stop();
            QTest::mouseClick(Button(PANEL_BTNStop), Qt::LeftButton);
        });
        poll.start(2);
        QTest::mouseClick(Button(PANEL_BTNRun), Qt::LeftButton);
        setrlimit(RLIMIT_FSIZE, &sizeLimit);

        QVERIFY(framesWhenStopped > 0);
        QVERIFY(gFramesWhileRunning >= framesWhenStopped + 3);  // the loop went on
        QCOMPARE(StatusText(), QString("Recording stopped: File too large"));
        QVERIFY(!HeldOpen(path));
        const Csv csv = ReadCsv(path);
        QVERIFY(csv.endsWithWholeLine);
        // Whole lines up to the limit; the next one (under 130 bytes) did not fit.
        const qint64 size = QFileInfo(path).size();
        QVERIFY(size <= header + 250 && size > header + 250 - 130);
        QVERIFY(csv.rows.size() >= 2 && csv.rows.size() < framesWhenStopped);
        CheckRows(csv.rows);
        QVERIFY(shown.size() >= csv.rows.size());
        for (int i = 0; i < csv.rows.size(); ++i) QCOMPARE(Values(csv.rows[i]), shown[i]);
        QCOMPARE(Recorded(), unsigned(csv.rows.size()));
    }

    // A video pass whose run frame timed out still draws the frame before:
    // no frame was taken, so no line is written.
    void videoPassWithoutAnswerIsNoLine() {
        const QString path = dir.filePath("muted.csv");
        choose(path);
        QVERIFY(startSim({"--mute", "8"}));
        QVERIFY(PressRecord(kMouse));
        QTest::mouseClick(Button(PANEL_BTNVideo), Qt::LeftButton);  // one pass, ended by the time-out
        QTest::qWait(100);
        QCOMPARE(shown.size(), 1);
        QVERIFY(PressRecord(kMouse));
        QCOMPARE(ReadCsv(path).header, kHeader);
        QCOMPARE(ReadCsv(path).rows.size(), 0);
        QCOMPARE(Recorded(), 0u);
    }

    void closingTheProgramEndsTheRecording() {
        const QString path = dir.filePath("closed.csv");
        choose(path);
        QVERIFY(PressRecord(kMouse));
        QVERIFY(HeldOpen(path));
        CC_PANEL(pHandle, EVENT_CLOSE, nullptr, 0, 0);
        QVERIFY(!RecordOn());
        QVERIFY(!HeldOpen(path));
    }

    // The count is drawn as the readouts beside it are, not as an input
    // box (how keyboard and screen readers meet it: test_accessible_panels).
    void countLooksLikeTheReadoutsBesideIt() {
        QWidget *count = Button(PANEL_RecordCount), *beside = Button(PANEL_NUMMvalue);
        QCOMPARE(count->metaObject()->className(), beside->metaObject()->className());
        QCOMPARE(count->grab().toImage().pixel(3, 3), beside->grab().toImage().pixel(3, 3));
        QCOMPARE(SetCtrlVal(pHandle, PANEL_RecordCount, 1234u), 0);
        QCOMPARE(Recorded(), 1234u);
        SetCtrlVal(pHandle, PANEL_RecordCount, 0u);
    }

    // Record and its count sit beside the live buttons, over no other control.
    void newControlsOverlapNothing() {
        for (int added : {PANEL_TOGGBTN_Record, PANEL_RecordCount})
            for (int id = 1; id <= PANEL_RecordCount; ++id)
                if (id != added)
                    QVERIFY2(!Button(added)->geometry().intersects(Button(id)->geometry()),
                             qPrintable(QString("control %1 over control %2").arg(added).arg(id)));
    }

private:
    // The dialog answers with path.
    void choose(const QString &path) {
        SetFileSelectHandler([this, path](const FileSelectRequest &request, std::string *chosen) {
            asked << request;
            *chosen = QFile::encodeName(path).toStdString();
            return int(QFileInfo::exists(path) ? VAL_EXISTING_FILE_SELECTED : VAL_NEW_FILE_SELECTED);
        });
    }

    bool startSim(const QStringList &args = {}) {
        sim = std::make_unique<SimProcess>();
        if (!StartSimOnPort(*sim, args, dir.filePath("eeprom.dat"), CountingNotification)) return false;
        QTest::qWait(50);
        return true;
    }

    // Runs a live loop by its button until `frames` more frames are drawn,
    // then stops it (the run loop only with every frame taken drawn).
    void runFor(int button, int frames) {
        const int before = shown.size();
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (shown.size() - before < frames || (button == PANEL_BTNRun && graphrefresh)) return;
            poll.stop();
            QTest::mouseClick(Button(PANEL_BTNStop), Qt::LeftButton);
        });
        poll.start(2);
        QTest::mouseClick(Button(button), Qt::LeftButton);  // returns when the loop has ended
        QTest::qWait(100);                                  // the last redraw
    }

    QTemporaryDir dir;
    rlimit sizeLimit{};
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<LoopGuard> safety;
    QList<FileSelectRequest> asked;
    QList<QList<qlonglong>> shown;  // what the panel showed at each redraw of the bar graph
    QMetaObject::Connection redraws;
};

QTEST_MAIN(RecordTest)
#include "test_record.moc"
