// Saving the graphs: the context menu on the three graphs, opened by mouse
// and keyboard and read through accessibility; pictures in every format;
// the strip chart's history and the video line as numbers; cancelled,
// refused and failed saves.
#include "link/com232.h"
#include "live/graph_export.h"
#include "live/gui.h"
#include "platform/file_select.h"
#include "platform/observe.h"
#include "platform/userint.h"
#include "support/context_menu_probe.h"
#include "support/panel_fixture.h"
#include "support/status_texts.h"

#include <QAbstractSpinBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <unistd.h>

#include <cstring>
#include <vector>

using namespace ravor;

namespace {
// Drives the graphs' context menu as a user would and checks what a save leaves behind: the file,
// the status box, the folder and the graph on screen. No real dialog opens; a handler records each
// request and answers with target, or with a cancel while target is empty. So a test sets target,
// chooses an item, and then reads the file, requests and StatusText straight away. init redraws
// the graphs and resets these members before each row, and cleanup empties the folder, but the
// folder the program proposes next carries over between tests.
const QStringList kImageItems = {"Save as PNG...", "Save as PNG (2x)...", "Save as SVG...", "Save as PDF..."};
const QString kHistoryItem = "Save history as CSV...";
const QString kVideoLineItem = "Save video line as CSV...";

// The strip chart and the video graph share their place: one is shown.
void ShowGraph(int control) {
    if (control == PANEL_BARGRAPH) return;
    SetCtrlAttribute(pHandle, PANEL_STRIPCHART, ATTR_VISIBLE, control == PANEL_STRIPCHART);
    SetCtrlAttribute(pHandle, PANEL_VIDEOGRAPH, ATTR_VISIBLE, control == PANEL_VIDEOGRAPH);
}

// Every graph shows something in pure red (0xFF0000): edge bars, the
// measured value, the video curve.
void DrawAllGraphs() {
    ccdmaxpixel = 1024;
    SetCtrlVal(pHandle, PANEL_TOGGBTN_Zoom, 0);
    Ledge = 300;
    Redge = 700;
    edcnt = 2;
    PlotVIDEOBarGraph();
    tVal = 500;
    tTol = 50;
    anaMode = 0;
    for (int frame = 0; frame < 5; ++frame) {
        Mvalue = quint16(420 + 30 * frame);
        PlotRAWGraph();
    }
    for (int i = 0; i < kVideoSamples; ++i) adcbuf[i] = quint16(200 + (i * 7) % 600);
    PlotVIDEOCurve(adcbuf, xArray);
}

// The mask drops the alpha byte of pixel(). The match is exact, so a red mark blended with its
// background along a smoothed edge does not count; one fully red pixel is enough.
bool HasPureRed(const QImage &image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == 0xFF0000) return true;
    return false;
}

QString Text(const char *s) { return QString::fromLatin1(s); }

// The offscreen platform says at every menu that it cannot raise it nor
// grab the keyboard; the test needs neither.
QtMessageHandler defaultHandler = nullptr;
// Passes on each message that does not start with this text, so other warnings still reach the
// test log. defaultHandler must be set by then, which initTestCase does from the value
// qInstallMessageHandler returns.
void QuietAboutPopups(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (!message.startsWith("This plugin does not support")) defaultHandler(type, context, message);
}
}  // namespace

class GraphExportTest : public QObject {
    Q_OBJECT
    QTemporaryDir home, dir;
    QString target;  // what the dialog answers; empty: cancelled
    std::vector<FileSelectRequest> requests;

    QWidget *graphWidget(int control) { return GetCtrlWidget(pHandle, control); }

    // Opens the graph's menu by keyboard and presses the item as assistive
    // technology does.
    bool choose(int control, const QString &item) {
        // The swap comes first, since the wanted graph may be the hidden one. If no menu comes,
        // the && skips the press and the method returns false. CloseMenus runs in either case, so
        // that an open menu does not stay in the way of the next one.
        ShowGraph(control);
        QMenu *menu = OpenMenuByKeyboard(graphWidget(control));
        const bool pressed = menu && PressAccessibleItem(menu, item);
        CloseMenus();
        return pressed;
    }

    // Without NoDotAndDotDot an empty folder would list "." and "..", the comparisons with an
    // empty list would fail and cleanup would try to remove them.
    QStringList folderEntries() { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

private slots:
    void initTestCase() {
        QVERIFY(home.isValid() && dir.isValid());
        // HOME is changed before the panels and the export start, so the home folder the program
        // proposes is the temporary one and not that of whoever runs the test.
        qputenv("HOME", home.path().toLocal8Bit());
        defaultHandler = qInstallMessageHandler(QuietAboutPopups);
        QVERIFY(ShowProgramPanels());
        InstallGraphExport();
        SetFileSelectHandler([this](const FileSelectRequest &request, std::string *path) {
            requests.push_back(request);
            if (target.isEmpty()) return int(VAL_NO_FILE_SELECTED);
            *path = target.toLocal8Bit().toStdString();
            return int(VAL_NEW_FILE_SELECTED);
        });
    }
    // The handler holds this, so it is taken out before the test object and its members are gone.
    void cleanupTestCase() { SetFileSelectHandler({}); }

    void init() {
        requests.clear();
        target.clear();
        // InitVars comes before DrawAllGraphs, which sets the edges, setpoint and mode the
        // drawings rely on; the other way round the variables might no longer match what the
        // graphs show. The status text is set last, so that a test begins with a known one even if
        // drawing changed it.
        InitVars();
        DrawAllGraphs();
        SetStatus(qPrintable(kGetOk));
        ShowStatus();
    }

    void cleanup() {
        CloseMenus();
        ShowGraph(PANEL_STRIPCHART);  // as the panel starts
        QDir folder(dir.path());
        for (const QString &name : folderEntries()) {
            // Permissions come back first: files in a folder without write permission cannot be
            // removed, so a read-only folder with something in it would stay for the next test.
            // This matters after a failed test too, since cleanup still runs then.
            QFile::setPermissions(folder.filePath(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QFileInfo(folder.filePath(name)).isDir() ? QDir(folder.filePath(name)).removeRecursively()
                                                     : folder.remove(name);
        }
    }

    // First in this program: the first dialog proposes the home folder,
    // every later one the folder of the last file chosen.
    void proposesHomeThenLastFolder() {
        // This save makes dir the last folder used. target is then emptied, so the next two
        // dialogs are cancelled, but their requests are recorded all the same. Slots run in the
        // order they are declared, so a test that saves, placed above this one, would break the
        // comparison with the home folder.
        target = dir.filePath("mine.png");
        QVERIFY(choose(PANEL_BARGRAPH, "Save as PNG..."));
        target.clear();
        QVERIFY(choose(PANEL_VIDEOGRAPH, "Save as SVG..."));
        QVERIFY(choose(PANEL_STRIPCHART, kHistoryItem));
        QCOMPARE(int(requests.size()), 3);
        const FileSelectRequest &first = requests[0];
        QCOMPARE(Text(first.defaultDirectory.c_str()), home.path());
        QCOMPARE(Text(first.defaultFileName.c_str()), QString("bargraph.png"));
        QCOMPARE(Text(first.fileFilter.c_str()), QString("*.png"));
        QCOMPARE(first.buttonLabel, int(VAL_SAVE_BUTTON));
        QCOMPARE(first.restrictExtension, 1);
        QCOMPARE(Text(requests[1].defaultDirectory.c_str()), dir.path());
        QCOMPARE(Text(requests[1].defaultFileName.c_str()), QString("videograph.svg"));
        QCOMPARE(Text(requests[2].defaultFileName.c_str()), QString("stripchart.csv"));
        QCOMPARE(Text(requests[2].fileFilter.c_str()), QString("*.csv"));
    }

    // Every graph's menu, as announced; only the strip chart keeps a history.
    void menuItems_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("bar graph") << int(PANEL_BARGRAPH) << kImageItems;
        QTest::newRow("strip chart") << int(PANEL_STRIPCHART) << (kImageItems + QStringList{kHistoryItem});
        QTest::newRow("video graph") << int(PANEL_VIDEOGRAPH) << (kImageItems + QStringList{kVideoLineItem});
    }
    void menuItems() {
        QFETCH(int, control);
        QFETCH(QStringList, items);
        ShowGraph(control);
        QMenu *menu = OpenMenuByKeyboard(graphWidget(control));
        QVERIFY(menu);
        QCOMPARE(menu->parentWidget(), graphWidget(control));
        QCOMPARE(AccessibleItemNames(menu), items);
    }

    void menuOpens_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("menu key") << "menu key";
        QTest::newRow("Shift+F10") << "Shift+F10";
        QTest::newRow("right click") << "right click";
    }
    void menuOpens() {
        QFETCH(QString, how);
        QWidget *strip = graphWidget(PANEL_STRIPCHART);
        if (how == "menu key") OpenMenuByKeyboard(strip);
        else if (how == "Shift+F10") QTest::keyClick(strip, Qt::Key_F10, Qt::ShiftModifier);
        else  // through the window, as the system delivers it
            QTest::mouseClick(strip->window()->windowHandle(), Qt::RightButton, {},
                              strip->mapTo(strip->window(), QPoint(200, 100)));
        // All three ways are judged by the popup that is open, not by a helper's result. The right
        // click has to go through the window because a mouse event sent straight to the widget
        // brings no context menu event; its point is therefore given in window coordinates.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->parentWidget(), strip);
    }

    // Tab reaches the graph, which then shows a frame; a click does not
    // take the focus from a box being edited.
    void tabReachesGraphClickDoesNot() {
        QWidget *window = GetPanelWidget(pHandle);
        window->activateWindow();
        // Keyboard focus is given only in the active window, so focusWidget() would stay null
        // without this wait.
        QVERIFY(QTest::qWaitForWindowActive(window));
        QWidget *strip = graphWidget(PANEL_STRIPCHART);
        const QRgb highlight = strip->palette().color(QPalette::Highlight).rgb();
        // The pixel near the left edge, half way down, must not have the highlight colour yet;
        // otherwise finding it after the Tab presses would prove nothing.
        QVERIFY(strip->grab().toImage().pixel(1, strip->height() / 2) != highlight);
        // The bound of 200 turns an unreachable graph into a failed comparison instead of an
        // endless loop. With no focus yet, the first Tab goes to the window.
        for (int i = 0; i < 200 && QApplication::focusWidget() != strip; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), strip);
        QCOMPARE(strip->grab().toImage().pixel(1, strip->height() / 2), highlight);

        QWidget *box = GetCtrlWidget(pHandle, PANEL_NEDITTeach);
        box->setFocus();
        QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(200, 100));
        QTest::mouseClick(graphWidget(PANEL_BARGRAPH), Qt::LeftButton, {}, QPoint(200, 50));
        QCOMPARE(QApplication::focusWidget(), box);
    }

    void images_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("file");
        const struct { int control; const char *name; } graphs[] = {
            {PANEL_BARGRAPH, "bar graph"}, {PANEL_STRIPCHART, "strip chart"}, {PANEL_VIDEOGRAPH, "video graph"}};
        // The names match kImageItems by index, so both lists must keep the same order: 3 graphs
        // by 4 formats make 12 rows. The "@2x" in a name also tells images() to expect twice the
        // size.
        const char *files[] = {"out.png", "out@2x.png", "out.svg", "out.pdf"};
        for (const auto &g : graphs)
            for (int k = 0; k < kImageItems.size(); ++k)
                QTest::addRow("%s, %s", g.name, qPrintable(kImageItems[k]))
                    << g.control << kImageItems[k] << QString::fromLatin1(files[k]);
    }
    // The file holds the graph at the size shown (the PNG also at twice
    // it), with its red marks; the graph on screen, szStatus and the plots
    // stay as they were.
    void images() {
        QFETCH(int, control);
        QFETCH(QString, item);
        QFETCH(QString, file);
        QWidget *graph = graphWidget(control);
        ShowGraph(control);
        QCoreApplication::processEvents();
        const QImage shownBefore = graph->grab().toImage();
        const auto plotsBefore = GetGraphPlots(pHandle, control);
        char statusBefore[sizeof szStatus];
        std::memcpy(statusBefore, szStatus, sizeof szStatus);

        target = dir.filePath(file);
        QVERIFY(choose(control, item));
        QCOMPARE(StatusText(), "Saved " + file);
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        const QSize shown = graph->size();

        if (file.endsWith(".png")) {
            const QImage image = QImage::fromData(bytes, "PNG");
            QCOMPARE(image.size(), shown * (file.contains("@2x") ? 2 : 1));
            QVERIFY(HasPureRed(image));
        } else if (file.endsWith(".svg")) {
            QXmlStreamReader xml(bytes);
            QVERIFY(xml.readNextStartElement());
            QCOMPARE(xml.name(), QLatin1String("svg"));
            const QStringList box = xml.attributes().value("viewBox").toString().split(' ');
            QCOMPARE(box, (QStringList{"0", "0", QString::number(shown.width()), QString::number(shown.height())}));
            for (const char *side : {"width", "height"}) {
                const QString value = xml.attributes().value(side).toString();
                QVERIFY2(value.endsWith("mm") && value.chopped(2).toDouble() > 10, qPrintable(value));
            }
            while (!xml.atEnd()) xml.readNext();
            QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
            QVERIFY(bytes.contains("#ff0000"));
        } else {
            QVERIFY(bytes.startsWith("%PDF-"));
            QVERIFY(bytes.trimmed().endsWith("%%EOF"));
            // fromLatin1 maps each byte to one character, so the binary parts of the PDF do not
            // upset the search.
            const auto match = QRegularExpression(R"(/MediaBox \[0 0 ([\d.]+) ([\d.]+)\])").match(QString::fromLatin1(bytes));
            QVERIFY(match.hasMatch());
            const double dpi = graph->logicalDpiX();
            // PDF lengths are in points, 72 to the inch: 480 pixels at 96 dpi should give 360.
            // Rounding may put the page off by less than one point.
            QVERIFY(qAbs(match.captured(1).toDouble() - shown.width() * 72.0 / dpi) < 1);
            QVERIFY(qAbs(match.captured(2).toDouble() - shown.height() * 72.0 / dpi) < 1);
        }

        QCOMPARE(folderEntries(), QStringList{file});  // no temporary file left beside it
        // The save's message is shown in the status box without passing through szStatus, which
        // must still hold the earlier text up to its terminator.
        QCOMPARE(QByteArray(szStatus), QByteArray(statusBefore));
        QCOMPARE(int(GetGraphPlots(pHandle, control).size()), int(plotsBefore.size()));
        QCoreApplication::processEvents();
        QCOMPARE(graph->grab().toImage(), shownBefore);
    }

    // The status box names the file saved whole, however long its name.
    void longFileNameShownWhole() {
        const QString file = QString(200, 'n') + ".png";
        target = dir.filePath(file);
        QVERIFY(choose(PANEL_BARGRAPH, kImageItems[0]));
        QCOMPARE(StatusText(), "Saved " + file);
    }

    // The history as the strip chart shows it, oldest first, chosen from
    // the menu by its access key.
    void historyAsCsv() {
        // Clears the frames that DrawAllGraphs plotted in init, which would otherwise still stand
        // before the five below.
        std::fill(std::begin(arrayNORM), std::end(arrayNORM), 0.0);
        const int measured[] = {480, 515, 530, 1020, 3};
        for (int i = 0; i < 5; ++i) {
            tVal = quint16(500 + i);
            tTol = quint16(40 - i);
            anaMode = quint16(i % 3);  // the analog trace from Mvalue, anaMax and anaMin
            anaMax = 900;
            anaMin = 100;
            Mvalue = quint16(measured[i]);
            PlotRAWGraph();
        }
        target = dir.filePath("history.csv");
        QWidget *strip = graphWidget(PANEL_STRIPCHART);
        QTest::keyClick(strip, Qt::Key_F10, Qt::ShiftModifier);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // C works at once because no other item in this menu uses that key; when two items share
        // one, QMenu only moves the selection and the menu would stay visible.
        QTest::keyClick(menu, Qt::Key_C);
        QVERIFY(!menu->isVisible());
        QCOMPARE(int(requests.size()), 1);

        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(saved.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0),
                 QString("sample,upper tolerance line,lower tolerance line,setpoint,measured value,analog value"));
        QCOMPARE(int(lines.size()), 1 + kStripSamples);
        for (int s = 0; s < kStripSamples; ++s) {
            const QStringList fields = lines[1 + s].split(',');
            QCOMPARE(int(fields.size()), 1 + kStripTraces);
            QCOMPARE(fields[0], QString::number(s + 1));  // its place on the time axis, after the gap
            // arrayNORM holds the traces side by side, kStripTraces values for each sample, in the
            // order of the CSV columns after the first.
            for (int t = 0; t < kStripTraces; ++t) QCOMPARE(fields[1 + t].toDouble(), arrayNORM[s * kStripTraces + t]);
        }
        // The last five samples are the five frames above.
        QCOMPARE(lines.last(), QString("100,540,468,504,3,900"));
        QCOMPARE(lines[96], QString("96,540,460,500,480,480"));
    }

    // The video line as the video graph plots it: each sample at its pixel
    // position (the shifted ones on the CCD type with a user's pixel range),
    // its intensity and the threshold, chosen by the item's access key.
    void videoLineAsCsv_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("shifted");
        QTest::newRow("CCD type 1: xArray") << 1 << false;
        QTest::newRow("CCD type 103: xSArray") << int(kRestrictedCcd) << true;
    }
    void videoLineAsCsv() {
        QFETCH(int, type);
        QFETCH(bool, shifted);
        const quint16 typeBefore = ccdtype;
        // A failed QCOMPARE returns from the test at once, so the type is put back by a scope
        // guard and not by a last line that might be skipped.
        const auto restore = qScopeGuard([typeBefore] { ccdtype = typeBefore; });
        ccdtype = quint16(type);
        for (int i = 0; i < kVideoSamples; ++i) {
            xArray[i] = 4.0 * i;
            xSArray[i] = i < 10 ? 0.0 : 4.0 * (i - 10) + 0.5;
            adcbuf[i] = quint16((i * 37) % 1024);
            thdArray[i] = quint16(300 + i % 2);  // each sample's own
        }
        PlotVIDEOCurve(adcbuf, VideoPositions());
        ShowGraph(PANEL_VIDEOGRAPH);
        target = dir.filePath("line.csv");
        QWidget *video = graphWidget(PANEL_VIDEOGRAPH);
        QTest::keyClick(video, Qt::Key_F10, Qt::ShiftModifier);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QTest::keyClick(menu, Qt::Key_C);
        QVERIFY(!menu->isVisible());
        QCOMPARE(int(requests.size()), 1);
        QCOMPARE(Text(requests[0].defaultFileName.c_str()), QString("videograph.csv"));
        QCOMPARE(StatusText(), QString("Saved line.csv"));
        QCOMPARE(folderEntries(), QStringList{"line.csv"});  // no temporary file left beside it

        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(saved.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QString("sample,pixel,intensity,video threshold"));
        QCOMPARE(int(lines.size()), 1 + kVideoSamples);
        const double *positions = shifted ? xSArray : xArray;
        for (int i = 0; i < kVideoSamples; ++i) {
            const QStringList fields = lines[1 + i].split(',');
            QCOMPARE(int(fields.size()), 4);
            QCOMPARE(fields[0].toInt(), i);
            QCOMPARE(fields[1].toDouble(), positions[i]);
            QCOMPARE(fields[2].toInt(), int(adcbuf[i]));
            QCOMPARE(fields[3].toInt(), int(thdArray[i]));
        }
        QCOMPARE(lines[12], QString(shifted ? "11,4.5,407,301" : "11,44,407,301"));
    }

    void cancelledDialogWritesNothing() {
        const QString before = StatusText();
        for (const QString &item : kImageItems + QStringList{kHistoryItem}) QVERIFY(choose(PANEL_STRIPCHART, item));
        QVERIFY(choose(PANEL_VIDEOGRAPH, kVideoLineItem));
        // Four image items and the history make five, the video line the sixth: a cancel still has
        // to have opened a dialog each time.
        QCOMPARE(int(requests.size()), 6);
        QVERIFY(folderEntries().isEmpty());
        QCOMPARE(StatusText(), before);
    }

    // A save that cannot be made says why and leaves no file, and no
    // temporary one, behind.
    void refusedSave_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("folder missing") << "" << "missing/out.png"
                                        << "Export failed: the file cannot be created there" << QStringList{};
        // The reason after the colon is left open in this row; for the image items refusedSave
        // asks for more than 15 characters, the length of this prefix, so that some reason must
        // follow.
        QTest::newRow("a folder of that name") << "dir" << "taken.png" << "Export failed: " << QStringList{"taken.png"};
        if (geteuid() != 0)  // root writes into any folder
            QTest::newRow("read-only folder") << "read-only" << "locked/out.png"
                                              << "Export failed: the file cannot be created there"
                                              << QStringList{"locked"};
        QTest::newRow("path too long for the program")
            << "" << QString(1100, 'a') << "Export failed: the path is longer than 1023 characters" << QStringList{};
    }
    void refusedSave() {
        QFETCH(QString, setup);
        QFETCH(QString, name);
        QFETCH(QString, status);
        QFETCH(QStringList, left);
        QDir folder(dir.path());
        if (setup == "dir") QVERIFY(folder.mkdir(name));
        if (setup == "read-only") {
            QVERIFY(folder.mkdir("locked"));
            QVERIFY(QFile::setPermissions(folder.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner));
        }
        target = folder.filePath(name);
        for (const QString &item : kImageItems) {
            // Emptied each time, so the text checked below comes from this save and not from the
            // item before.
            SetCtrlVal(pHandle, PANEL_STATUS, "");
            QVERIFY(choose(PANEL_BARGRAPH, item));
            QVERIFY2(StatusText().startsWith(status) && StatusText().size() > 15, qPrintable(StatusText()));
        }
        for (const auto &[control, item] : {std::pair{PANEL_STRIPCHART, kHistoryItem}, {PANEL_VIDEOGRAPH, kVideoLineItem}}) {
            SetCtrlVal(pHandle, PANEL_STATUS, "");
            QVERIFY(choose(control, item));
            QVERIFY2(StatusText().startsWith(status), qPrintable(StatusText()));
        }
        QCOMPARE(folderEntries(), left);
        // The list above shows the folder itself but not what is in it, so its inside is checked
        // apart.
        if (setup == "read-only") QVERIFY(QDir(folder.filePath("locked")).isEmpty());
        // A save that removed the folder to make way for its file would leave the same name in the
        // list, so the type of the entry is checked too.
        if (setup == "dir") QVERIFY(QFileInfo(target).isDir());
    }
};

QTEST_MAIN(GraphExportTest)
#include "test_graph_export.moc"
