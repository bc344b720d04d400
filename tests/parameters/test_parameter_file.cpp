// Get and Send with the parameter file as the target: the file dialogs,
// saving and loading, files that are refused, saves that fail, and paths
// too long to hold. None puts a frame on the line.
#include "support/status_texts.h"
#include "transfer_bench.h"

#include <QDir>
#include <QScopeGuard>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <vector>

using namespace ravor;

// Clicks the file radio button and then Send or Get, as a user would, and compares the places
// where a parameter set can be found afterwards: the variables, the panel, the file on disk and
// the status box. The file dialog is answered by a handler that a test installs before its click.
// Variables, panel and file are given different sets beforehand, so that a value which turns up in
// the wrong place can be traced to its source. Tests list or fill the tmp folder and so rely on
// finding it empty when a row starts.
class ParameterFileTest : public QObject, public TransferBench {
    Q_OBJECT
private slots:
    // The panels are shown once for the whole class, while init and cleanup run around each data
    // row.
    void initTestCase() { showPanels(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void fileDialogs_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("title");
        QTest::newRow("save") << int(PANEL_BTNSend) << "VIVOZI-Series Parameter File";
        QTest::newRow("load") << int(PANEL_BTNGet) << "VIVOZI-Parameter-File";
    }
    // Cancelled: nothing is written or read; save leaves "Transmit...", load
    // the status it found.
    void fileDialogs() {
        QFETCH(int, button);
        QFETCH(QString, title);
        // Leaves kGetOk in the status box and kOther in variables and panel, which the checks
        // below expect to survive a cancelled dialog.
        showAfterSensorRead();
        QTest::mouseClick(Button(PANEL_RBTFile), Qt::LeftButton);
        std::vector<FileSelectRequest> asked;
        // Returning VAL_NO_FILE_SELECTED without filling the string is the cancel; the request is
        // kept so that title, folder, name and filter can be compared after the click.
        SetFileSelectHandler([&asked](const FileSelectRequest &r, std::string *) {
            asked.push_back(r);
            return int(VAL_NO_FILE_SELECTED);
        });
        // Counted after the sensor read, so that only a frame added by the click itself makes the
        // two numbers differ.
        const int framesBefore = int(Written(*peer).size());

        QTest::mouseClick(Button(button), Qt::LeftButton);

        // A failed QCOMPARE returns from the test, so asked[0] below is not reached when no dialog
        // came up.
        QCOMPARE(int(asked.size()), 1);
        QCOMPARE(QString::fromStdString(asked[0].title), title);
        QCOMPARE(QString::fromStdString(asked[0].defaultDirectory), tmp->path());
        QCOMPARE(QString::fromStdString(asked[0].defaultFileName), QString("CVRApara.dat"));
        QCOMPARE(QString::fromStdString(asked[0].fileFilter), QString("*.dat"));
        QCOMPARE(StatusText(), button == PANEL_BTNSend ? kTransmit : kGetOk);
        QVERIFY(QDir(tmp->path()).isEmpty());
        QCOMPARE(Variables(), kOther);
        QCOMPARE(PanelWords(), kOther);
        QCOMPARE(int(Written(*peer).size()), framesBefore);
    }

    // Where the program's folder takes no file (installed under /usr/bin),
    // both dialogs propose the user's documents folder instead. The folders
    // taken here refuse a real write: a folder's rights stop no one but
    // root, a read-only file system stops root too.
    void proposedFolder_data() {
        QTest::addColumn<QString>("programDir");  // "tmp": the test's own folder
        QTest::addColumn<bool>("documents");
        QTest::newRow("writable") << "tmp" << false;
        QTest::newRow("read-only rights") << "tmp/locked" << true;
        QTest::newRow("read-only file system") << "/proc" << true;
    }
    void proposedFolder() {
        QFETCH(QString, programDir);
        QFETCH(bool, documents);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // qgetenv gives a null array for a variable that is not set; the guard below uses this to
        // tell an unset XDG_CONFIG_HOME from an empty one.
        const QByteArray homeBefore = qgetenv("HOME"), configBefore = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toLocal8Bit());
        qunsetenv("XDG_CONFIG_HOME");  // no user-dirs.dirs: the documents folder is ~/Documents
        // A guard and not plain code at the end, because a failed check or QSKIP leaves the
        // function early and the changed environment would stay for the tests that follow.
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", homeBefore);
            if (configBefore.isNull()) qunsetenv("XDG_CONFIG_HOME");
            else qputenv("XDG_CONFIG_HOME", configBefore);
        });
        // "tmp/locked" becomes the folder "locked" inside the test's own one; "/proc" holds no
        // "tmp" and stays as it is.
        const QString folder = programDir.replace("tmp", tmp->path());
        const bool locked = folder.endsWith("/locked");
        if (locked) {
            QVERIFY(QDir(tmp->path()).mkdir("locked"));
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }
        const auto unlock = qScopeGuard([&] {
            if (locked) QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        // Opening a file for real is what decides, since root gets past the rights set above.
        // remove() closes the file and deletes it, which the check for an empty folder at the end
        // needs.
        QFile attempt(folder + "/attempt");
        const bool writable = attempt.open(QIODevice::WriteOnly);
        attempt.remove();
        if (documents && writable) QSKIP("this user writes into the folder whatever its rights");
        // After the skip this proves the row's premise: the plain tmp folder takes a file, the
        // other two refuse it.
        QCOMPARE(writable, !documents);
        qstrncpy(proj_dir, folder.toLocal8Bit().constData(), sizeof proj_dir);
        std::vector<std::string> proposed;
        SetFileSelectHandler([&proposed](const FileSelectRequest &r, std::string *) {
            proposed.push_back(r.defaultDirectory);
            return int(VAL_NO_FILE_SELECTED);
        });
        QTest::mouseClick(Button(PANEL_RBTFile), Qt::LeftButton);

        QTest::mouseClick(Button(PANEL_BTNSend), Qt::LeftButton);
        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);

        // No Documents folder is made inside home, so the path is expected as a proposal although
        // nothing exists there.
        const QString expected = documents ? home.filePath("Documents") : folder;
        QCOMPARE(int(proposed.size()), 2);
        for (const std::string &dir : proposed) QCOMPARE(QString::fromStdString(dir), expected);
        if (!documents) QVERIFY(QDir(folder).isEmpty());  // the write tried leaves nothing behind
    }

    // Save writes the panel's set, not the variables; a load brings it back
    // after the panel was changed. Neither puts a frame on the line.
    void saveThenLoad() {
        const QString path = tmp->filePath("CVRApara.dat");
        SetFileSelectHandler([path](const FileSelectRequest &, std::string *chosen) {
            *chosen = path.toStdString();
            // The answer follows the state of the disk: Send comes first and finds no file, so it
            // is told of a new one; Get later is told of an existing one.
            return int(QFileInfo::exists(path) ? VAL_EXISTING_FILE_SELECTED : VAL_NEW_FILE_SELECTED);
        });
        QTest::mouseClick(Button(PANEL_RBTFile), Qt::LeftButton);
        // Variables and panel now differ, so a Send that took the variables would write kOther and
        // fail the comparison with kFactory.
        SetVariables(kOther);  // the panel shows the factory set

        QTest::mouseClick(Button(PANEL_BTNSend), Qt::LeftButton);
        QCOMPARE(StatusText(), kTransmit);
        QCOMPARE(FileWords(path), kFactory);

        // Without this the panel would still show the factory set, and a load that did nothing to
        // it would pass.
        ShowWords(kOther);
        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);
        QCOMPARE(Variables(), kFactory);
        QCOMPARE(PanelWords(), kFactory);
        QVERIFY(Written(*peer).isEmpty());
    }

    void loadFromFile_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Words>("loaded");
        QTest::newRow("a set within range") << NumberLines(kThird) << kThird;
        // The factory set already has 500 as its first word, which is what the 2000 in the text
        // turns into, so only word 8, the setpoint, needs changing.
        Words lowWords = kFactory;
        lowWords[8] = 700;  // 197308 = 3 * 65536 + 700
        QTest::newRow("above 65535: low 16 bits; power 2000: 500")
            << QByteArray("2000 0 512 0 1 1 1 1024 197308 100 1 1 4200 9950 1 1024") << lowWords;
    }
    // The file's set becomes the variables and the panel; the status box
    // shows the text of the last sensor read again.
    void loadFromFile() {
        QFETCH(QByteArray, text);
        QFETCH(Words, loaded);
        showAfterSensorRead();
        const QString path = tmp->filePath("set.dat");
        WriteText(path, text);
        answerDialogWith(path);
        QTest::mouseClick(Button(PANEL_RBTFile), Qt::LeftButton);
        const int framesBefore = int(Written(*peer).size());

        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);

        QCOMPARE(Variables(), loaded);
        QCOMPARE(PanelWords(), loaded);
        QCOMPARE(Readout(PANEL_NUMSetpoint), loaded[8]);
        QCOMPARE(StatusText(), kGetOk);
        QCOMPARE(int(Written(*peer).size()), framesBefore);
    }

    void badFilesChangeNothing_data() {
        QTest::addColumn<QByteArray>("text");  // "-": no file
        QTest::addColumn<QString>("why");
        // One number short of the 16 in a set. With " 1024 7" added it has 17; with " 4294967296"
        // it has the right 16, so only the size of the last one, 2 to the power 32, can be the
        // reason for refusal.
        const QByteArray fifteen = "500 0 512 0 1 1 1 1024 512 100 1 1 4200 9950 1";
        QTest::newRow("missing file") << QByteArray("-") << "the file cannot be opened";
        QTest::newRow("letters") << QByteArray("500 0 512 0 1 1 1 1024 512 abc 1 1 4200 9950 1 1024")
                                 << "the file holds something that is not a number";
        QTest::newRow("15 numbers") << fifteen << "the file holds fewer numbers than needed";
        QTest::newRow("17 numbers") << fifteen + " 1024 7" << "the file holds more numbers than needed";
        // The numbers are otherwise a good set, so the plus sign alone makes the file unfit.
        QTest::newRow("signed number") << QByteArray("+500 0 512 0 1 1 1 1024 512 100 1 1 4200 9950 1 1024")
                                       << "the file holds a number with a sign";
        QTest::newRow("above 4294967295") << fifteen + " 4294967296"
                                          << "the file holds a number above 4294967295";
        QTest::newRow("empty file") << QByteArray() << "the file holds fewer numbers than needed";
    }
    void badFilesChangeNothing() {
        QFETCH(QByteArray, text);
        QFETCH(QString, why);
        const QString path = tmp->filePath("bad.dat");
        if (text != "-") WriteText(path, text);
        answerDialogWith(path);
        // Nine good numbers stand before "abc" in the letters row; a loader that stored words
        // while still reading would show up here as a set that is no longer kOther.
        SetVariables(kOther);
        ShowWords(kOther);
        QTest::mouseClick(Button(PANEL_RBTFile), Qt::LeftButton);

        QTest::mouseClick(Button(PANEL_BTNGet), Qt::LeftButton);

        QCOMPARE(Variables(), kOther);
        QCOMPARE(PanelWords(), kOther);
        QCOMPARE(StatusText(), "File not loaded: " + why);
        QVERIFY(Written(*peer).isEmpty());
    }

    void failedSave_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("sizeLimit");  // the system refuses file growth beyond 10 bytes
        QTest::newRow("inside a missing directory") << "missing/CVRApara.dat" << false;
        QTest::newRow("an existing directory") << "sub" << false;
        QTest::newRow("existing good file, new content cannot be written") << "good.dat" << true;
    }
    void failedSave() {
        QFETCH(QString, target);
        QFETCH(bool, sizeLimit);
        QVERIFY(QDir(tmp->path()).mkdir("sub"));
        // The file starts with kOther while the panel shows another set, so a save that got
        // through to good.dat would change its content.
        const QByteArray good = NumberLines(kOther);
        WriteText(tmp->filePath("good.dat"), good);
        answerDialogWith(tmp->filePath(target));
        QTest::mouseClick(Button(PANEL_RBTFile), Qt::LeftButton);

        if (sizeLimit) {
            rlimit old{};
            getrlimit(RLIMIT_FSIZE, &old);
            // Only the soft limit is lowered. The hard limit stays, which lets the process raise
            // the soft one again without special rights.
            rlimit limit = old;
            limit.rlim_cur = 10;
            void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);  // else the write ends the process
            setrlimit(RLIMIT_FSIZE, &limit);
            QTest::mouseClick(Button(PANEL_BTNSend), Qt::LeftButton);
            // Limit and signal handler go back before the first check, because a failed check
            // returns at once and would leave the whole test program unable to write longer files.
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
        } else {
            QTest::mouseClick(Button(PANEL_BTNSend), Qt::LeftButton);
        }

        // Holds in the three rows: the target is either another path or this file, whose old
        // content must outlive the failed write.
        QCOMPARE(ReadText(tmp->filePath("good.dat")), good);
        QVERIFY2(StatusText().startsWith("File not saved: "), qPrintable(StatusText()));
        QVERIFY(!StatusText().contains('\n'));
        QVERIFY(QFileInfo(tmp->filePath("sub")).isDir());
        QVERIFY(!QFileInfo::exists(tmp->filePath("missing")));
        // Hidden entries are listed too, so a half-written helper file left beside the target
        // would be noticed.
        QCOMPARE(QDir(tmp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({"good.dat", "sub"}));
    }

    // The program holds at most 259 characters of a path: a longer one is
    // neither read nor written, never cut to another file's name.
    void longDialogPath_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("status");  // "": the status found before
        QTest::newRow("save, 259 characters") << int(PANEL_BTNSend) << 259 << kTransmit;
        QTest::newRow("save, 260 characters")
            << int(PANEL_BTNSend) << 260 << "File not saved: the path is longer than 259 characters";
        QTest::newRow("load, 259 characters") << int(PANEL_BTNGet) << 259 << "";
        QTest::newRow("load, 260 characters")
            << int(PANEL_BTNGet) << 260 << "File not loaded: the path is longer than 259 characters";
    }
    void longDialogPath() {
        QFETCH(int, button);
        QFETCH(int, length);
        QFETCH(QString, status);
        const QString dir = tmp->path() + '/';
        // Fills up the name so that the whole path has the wanted length: with a folder part of 20
        // characters and a length of 259, 235 times "p" plus the 4 of ".dat".
        const QString path = dir + QString(length - int(dir.size()) - 4, 'p') + ".dat";
        // Compares bytes, not characters: a tmp path with letters that take several bytes would
        // otherwise shift the limit unnoticed.
        QCOMPARE(int(path.toLocal8Bit().size()), length);
        const bool load = button == PANEL_BTNGet;
        // The file really exists at the long path, so a refused load at 260 comes from the length
        // and not from a missing file.
        if (load) WriteText(path, NumberLines(kThird));
        answerDialogWith(path);
        QTest::mouseClick(Button(PANEL_RBTFile), Qt::LeftButton);
        // Taken just before the click: a load that fits is expected to end with this same text in
        // the box.
        if (status.isEmpty()) status = StatusText();
        SetVariables(kOther);
        ShowWords(kOther);

        QTest::mouseClick(Button(button), Qt::LeftButton);

        QCOMPARE(StatusText(), status);
        const bool fits = length <= 259;
        if (load) {
            QCOMPARE(Variables(), fits ? kThird : kOther);
        } else {
            // At 259 characters the file must exist under its full name, at 260 it must not.
            QCOMPARE(QFileInfo::exists(path), fits);
            if (fits) QCOMPARE(FileWords(path), kOther);
        }
    }
};

QTEST_MAIN(ParameterFileTest)
#include "test_parameter_file.moc"
