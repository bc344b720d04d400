// Files: number arrays in text files, and the file dialog, both through its
// seam and as the real dialog driven offscreen.
#include "platform/file_io.h"
#include "platform/file_select.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <csignal>
#include <functional>
#include <vector>
#include <sys/resource.h>

namespace {
// Sixteen is both the number of test values and the count the reader is asked for, so texts of 15
// and 17 numbers are one short and one over.
constexpr int kCount = 16;
// The list holds both ends of the 32-bit unsigned range and neighbours such as 65535 and 65536, or
// 2147483647 and 2147483648, where a narrower or signed type would give a wrong number.
const unsigned int kValues[kCount] = {0, 1, 7, 42, 100, 999, 1000, 65535,
                                      65536, 123456, 1000000, 16777216, 2147483647, 2147483648u, 4000000000u, 4294967295u};
// Fill pattern for the result arrays. It must not occur in kValues, or a slot that was left alone
// could pass for one that was read.
constexpr unsigned int kUntouched = 0xA5A5A5A5u;

// The numbers as text, the separators taken in turn after each number.
QByteArray Numbers(const QList<QByteArray> &separators, int count = kCount, const QByteArray &prefix = {}) {
    // Separators go round by index and the last number gets one too: with five separators the
    // sixteenth number (index 15) is followed by the first of them, since 15 % 5 is 0. A count
    // above kCount starts the values over, so the seventeenth number is 0 again.
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += prefix + QByteArray::number(kValues[i % kCount]) + separators[i % separators.size()];
    return text;
}

// The sixteen numbers one per line, with the third replaced by token.
QByteArray WithThird(const QByteArray &token) {
    // The text begins 0, 1, 7, 42, one number to a line. Searching for 7 together with both line
    // ends hits just the third line and leaves the sevens inside 16777216 or 4294967295 alone.
    QByteArray text = Numbers({"\n"});
    return text.replace("\n7\n", "\n" + token + "\n");
}

// Runs act on the file dialog once it shows, then rejects any file dialog
// still open, so that a step that fails ends the test instead of hanging it.
// A message box the dialog opens on the way ("File not found", "replace?")
// is answered No the same way.
void WhenDialogShows(std::function<void(QFileDialog *)> act) {
    // The popup call blocks until its dialog closes, so this must be called before it: the timer
    // fires inside the dialog's own event loop. The function has returned by then, which is why
    // act is captured by value.
    QTimer::singleShot(0, [act] {
        // Armed before act runs, because a key press in act may open a message box whose loop
        // keeps act from returning. This timer still fires in that nested loop and closes the box;
        // if no message box is active after 200 ms it does nothing.
        QTimer::singleShot(200, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) box->reject();
        });
        // If something other than a file dialog is the active modal widget, act is skipped, and
        // what the test expected act to record or choose stays undone.
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) act(dialog);
        // A dialog that act got accepted is hidden by now and keeps its result. One that is still
        // visible is rejected, which the popup call reports as no file selected.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible()) dialog->reject();
    });
}
}  // namespace

// Qt Test runs each test once for every row its namesake ending in _data adds, with cleanup after
// each run. Reader and writer tests work on real files below a temporary directory; the dialog
// tests either install a handler that answers in place of the dialog, or leave it unset and steer
// the real dialog through WhenDialogShows.
class FileIoTest : public QObject {
    Q_OBJECT
private slots:
    // A failure here makes Qt Test skip the test functions, which could not create their files
    // without the directory.
    void initTestCase() { QVERIFY(dir.isValid()); }
    // The handlers installed by the tests hold references to local variables of the test function,
    // so they must be gone before the next one runs. The real dialog tests also need the handler
    // unset.
    void cleanup() { SetFileSelectHandler({}); }

    void readerAcceptsLayouts_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("one per line") << Numbers({"\n"});
        QTest::newRow("one line, spaces") << Numbers({" "});
        QTest::newRow("tabs") << Numbers({"\t"});
        // Numbers puts a comma after the last number as well; chopping one byte leaves the text
        // ending in a digit.
        QTest::newRow("commas, no final separator") << Numbers({","}).chopped(1);
        QTest::newRow("CRLF") << Numbers({"\r\n"});
        QTest::newRow("mixed, several in a row") << Numbers({", ", "\t\t", " \r\n", ",,", "\n\n"});
        QTest::newRow("leading and trailing separators") << "\r\n \t," + Numbers({" "}) + ",\r\n\n";
        // Twelve zeros in front make 4294967295 a token of 22 digits, so the reader has to judge
        // size by value and not by the number of digits.
        QTest::newRow("leading zeros") << Numbers({"\n"}, kCount, "000000000000");
        QByteArray full = Numbers({"\n"});
        // The numbers take 102 bytes and spaces fill the rest up to 65536. Together with the
        // refused row of 65537 bytes this pins the limit to the byte.
        QTest::newRow("exactly 64 KiB") << full.leftJustified(64 * 1024, ' ');
    }
    void readerAcceptsLayouts() {
        QFETCH(QByteArray, text);
        unsigned int values[kCount];
        // The fill makes a slot the reader skipped show up as a wrong value instead of whatever
        // was on the stack.
        std::fill(std::begin(values), std::end(values), kUntouched);
        QCOMPARE(FileToArray(write("layout.txt", text), values, kCount), kCount);
        // Compared as lists, so that a failure names the index of the first differing number.
        QCOMPARE(QList<unsigned int>(std::begin(values), std::end(values)),
                 QList<unsigned int>(std::begin(kValues), std::end(kValues)));
    }

    void readerRefusesAndLeavesValues_data() {
        QTest::addColumn<QString>("target");  // "file": text is written to a fresh file
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("error");
        // For this row and the next the text column is unused, since no file is written for them.
        QTest::newRow("missing file") << "missing" << QByteArray() << int(kFileCannotOpen);
        QTest::newRow("a directory") << "directory" << QByteArray() << int(kFileCannotOpen);
        QTest::newRow("letters") << "file" << WithThird("12a") << int(kFileNotANumber);
        QTest::newRow("decimal point") << "file" << WithThird("1.5") << int(kFileNotANumber);
        // The whole of 1;2 counts as one token, and a token with anything but digits in it is no
        // number.
        QTest::newRow("semicolon is no separator") << "file" << WithThird("1;2") << int(kFileNotANumber);
        QTest::newRow("minus") << "file" << WithThird("-1") << int(kFileSignedNumber);
        QTest::newRow("plus") << "file" << WithThird("+1") << int(kFileSignedNumber);
        // A sign is reported as a signed number only when digits follow it; alone it is simply not
        // a number.
        QTest::newRow("sign alone") << "file" << WithThird("-") << int(kFileNotANumber);
        // 4294967296 is one more than a 32-bit unsigned number holds. The twenty digits of the
        // next row exceed 64 bits too, so a wider sum that wraps round unnoticed would be caught
        // there.
        QTest::newRow("one above the largest") << "file" << WithThird("4294967296") << int(kFileNumberTooLarge);
        QTest::newRow("twenty digits") << "file" << WithThird("99999999999999999999") << int(kFileNumberTooLarge);
        QTest::newRow("15 numbers") << "file" << Numbers({"\n"}, 15) << int(kFileTooFewNumbers);
        QTest::newRow("17 numbers") << "file" << Numbers({"\n"}, 17) << int(kFileTooManyNumbers);
        QTest::newRow("empty file") << "file" << QByteArray() << int(kFileTooFewNumbers);
        // The length is given because a plain string literal would end at the NUL, leaving a valid
        // 7.
        QTest::newRow("NUL byte") << "file" << WithThird(QByteArray("7\0", 2)) << int(kFileNotANumber);
        QTest::newRow("non-ASCII") << "file" << WithThird("7\xC2\xB5") << int(kFileNotANumber);
        // The content is the sixteen valid numbers and spaces, so the one byte over the limit is
        // the only reason to refuse it.
        QTest::newRow("above 64 KiB") << "file" << Numbers({"\n"}).leftJustified(64 * 1024 + 1, ' ') << int(kFileTooLarge);
    }
    void readerRefusesAndLeavesValues() {
        QFETCH(QString, target);
        QFETCH(QByteArray, text);
        QFETCH(int, error);
        // The name is copied into a byte array of its own, as the path conversions yield
        // temporaries and the pointer from write lasts only until its next call.
        QByteArray name = target == "missing" ? dir.filePath("no-such-file.txt").toLocal8Bit()
                          : target == "directory" ? dir.path().toLocal8Bit()
                                                  : QByteArray(write("refused.txt", text));
        unsigned int values[kCount];
        std::fill(std::begin(values), std::end(values), kUntouched);
        QCOMPARE(FileToArray(name.constData(), values, kCount), error);
        // All or nothing: with a bad third token the valid 0 and 1 before it must not have been
        // stored, and with 17 numbers not even the first sixteen.
        QVERIFY(std::all_of(std::begin(values), std::end(values), [](unsigned int v) { return v == kUntouched; }));
    }

    void errorTextsAreDistinct() {
        QSet<QByteArray> texts;
        // Steps upward through the codes, so kFileBadArgument has to be the lowest and
        // kFileCannotOpen the highest, without gaps between them.
        for (int code = kFileBadArgument; code <= kFileCannotOpen; ++code) {
            const QByteArray text = FileErrorText(code);
            QVERIFY2(!text.isEmpty(), QByteArray::number(code).constData());
            texts.insert(text);
        }
        // A set keeps equal texts once, so two codes sharing a text would bring the size below
        // nine.
        QCOMPARE(texts.size(), 9);
        // Zero, which the writer returns for success, and -10 have no text. A null pointer and an
        // empty string both pass, because Qt compares a null byte array equal to an empty one.
        QCOMPARE(QByteArray(FileErrorText(0)), QByteArray());
        QCOMPARE(QByteArray(FileErrorText(-10)), QByteArray());
    }

    void writerText_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("expected");
        // The width is a minimum: 42 gets three spaces in front, while 123456 with its six digits
        // is written in full instead of being cut to five.
        QTest::newRow("width 5, wider numbers whole") << 5 << QByteArray("    0\n   42\n12345\n123456\n4294967295\n");
        QTest::newRow("width 0") << 0 << QByteArray("0\n42\n12345\n123456\n4294967295\n");
        QTest::newRow("width 12") << 12 << QByteArray("           0\n          42\n       12345\n      123456\n  4294967295\n");
    }
    void writerText() {
        QFETCH(int, width);
        QFETCH(QByteArray, expected);
        const unsigned int values[] = {0, 42, 12345, 123456, 4294967295u};
        // A longer old content must not survive behind the new one.
        const char *name = write("written.txt", QByteArray(500, 'x'));
        QCOMPARE(ArrayToFile(name, values, 5, width), 0);
        QCOMPARE(read(name), expected);
    }

    void roundTrip() {
        // Only the name is needed here; the empty file is there to be replaced. No second write
        // call follows, so the pointer stays valid to the end.
        const char *name = write("round.txt", {});
        // At width 10 the largest number fills its line and the others are padded in front, so the
        // reader must also cope with the writer's leading spaces.
        QCOMPARE(ArrayToFile(name, kValues, kCount, 10), 0);
        unsigned int back[kCount] = {};
        QCOMPARE(FileToArray(name, back, kCount), kCount);
        QVERIFY(std::equal(std::begin(back), std::end(back), std::begin(kValues)));
    }

    void failedWriteKeepsTheOldFile_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("sizeLimit");  // bytes the system lets a file grow to; 0: no limit
        QTest::addColumn<int>("error");
        QTest::newRow("target is a directory") << "sub" << kCount << 0 << int(kFileCannotOpen);
        QTest::newRow("inside a missing directory") << "missing/x.txt" << kCount << 0 << int(kFileCannotOpen);
        // Here good.txt is used as if it were a directory, which the system refuses.
        QTest::newRow("inside a file") << "good.txt/x.txt" << kCount << 0 << int(kFileCannotOpen);
        QTest::newRow("negative count") << "good.txt" << -1 << 0 << int(kFileBadArgument);
        // Each number is 4000000000 at width 10 plus a line end, 11 bytes, so 2000 of them make
        // 22000 bytes against a limit of 1024. The sixteen of the next row make 176 against 10.
        QTest::newRow("write fails half-way") << "good.txt" << 2000 << 1024 << int(kFileCannotWrite);
        // A file this small is written out only when it is committed.
        QTest::newRow("small file fails on its way out") << "good.txt" << kCount << 10 << int(kFileCannotWrite);
    }
    void failedWriteKeepsTheOldFile() {
        QFETCH(QString, target);
        QFETCH(int, count);
        QFETCH(int, sizeLimit);
        QFETCH(int, error);
        // Each row gets a directory of its own, so that the listing taken before and after holds
        // nothing from other tests.
        QTemporaryDir place;
        QVERIFY(QDir(place.path()).mkdir("sub"));
        const QByteArray good = Numbers({"\n"});
        QFile file(place.filePath("good.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(good) == good.size());
        // Closing writes out what QFile still buffers; the file must be complete before the
        // listing is taken and the writer is tried.
        file.close();
        // Hidden entries are listed too, so a temporary file left behind under a dotted name would
        // make the later comparison fail.
        const QStringList before = QDir(place.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);

        // The negative count would turn into a huge size if given to the vector as it is, so the
        // vector is empty for that row while the writer still receives -1.
        const std::vector<unsigned int> values(std::max(count, 0), 4000000000u);
        const QByteArray name = place.filePath(target).toLocal8Bit();
        int result;
        if (sizeLimit) {
            rlimit old{};
            getrlimit(RLIMIT_FSIZE, &old);
            rlimit limit = old;
            // Only the soft limit is lowered. The hard one stays as it was, which lets an ordinary
            // process raise the soft limit again afterwards.
            limit.rlim_cur = static_cast<rlim_t>(sizeLimit);
            // Ignored before the limit takes effect and restored only after it is lifted. With the
            // signal ignored, a write beyond the limit fails with an error the writer can return.
            void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);  // else the write ends the process
            setrlimit(RLIMIT_FSIZE, &limit);
            result = ArrayToFile(name.constData(), values.data(), count, 10);
            // The limit covers every file the process writes, and a failing QCOMPARE leaves the
            // function at once, so both settings are put back before anything is checked.
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
        } else {
            result = ArrayToFile(name.constData(), values.data(), count, 10);
        }
        QCOMPARE(result, error);
        QCOMPARE(read(file.fileName().toLocal8Bit().constData()), good);
        QCOMPARE(QDir(place.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
        // Matters for the row whose target is sub itself: the failed write must not have replaced
        // the directory with a file.
        QVERIFY(QFileInfo(place.filePath("sub")).isDir());
    }

    void handlerGetsTheRequest() {
        FileSelectRequest seen;
        // The request is copied out, so that its fields can be checked after the popup call has
        // returned.
        SetFileSelectHandler([&seen](const FileSelectRequest &request, std::string *path) {
            seen = request;
            *path = "/data/x.dat";
            return VAL_NEW_FILE_SELECTED;
        });
        char path[64] = "untouched";
        // The four flags alternate 1, 0, 1, 0, so a mix-up of two neighbours fails the checks
        // below; the second call uses the opposite pattern. The byte B5 in the title must reach
        // the handler unconverted.
        QCOMPARE(FileSelectPopup("/data", "x.dat", "*.dat", "Save \xB5", VAL_SAVE_BUTTON, 1, 0, 1, 0, path, sizeof path),
                 int(VAL_NEW_FILE_SELECTED));
        QCOMPARE(QByteArray(path), QByteArray("/data/x.dat"));
        QCOMPARE(seen.defaultDirectory, std::string("/data"));
        QCOMPARE(seen.defaultFileName, std::string("x.dat"));
        QCOMPARE(seen.fileFilter, std::string("*.dat"));
        QCOMPARE(seen.title, std::string("Save \xB5"));
        QCOMPARE(seen.buttonLabel, int(VAL_SAVE_BUTTON));
        QCOMPARE(seen.restrictDirectory, 1);
        QCOMPARE(seen.restrictExtension, 0);
        QCOMPARE(seen.allowCancel, 1);
        QCOMPARE(seen.allowMakeDirectory, 0);

        // Without a new request the title would keep this text, so the empty string found
        // afterwards proves that the handler was called again.
        seen.title = "stale";
        FileSelectPopup(nullptr, nullptr, nullptr, nullptr, VAL_LOAD_BUTTON, 0, 1, 0, 1, path, sizeof path);
        QCOMPARE(seen.title, std::string());  // null strings arrive empty
        QCOMPARE(seen.buttonLabel, int(VAL_LOAD_BUTTON));
        QCOMPARE(seen.restrictExtension, 1);
    }

    void handlerAnswersFollowThePathRules_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<int>("pathSize");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("path");  // pathName afterwards
        QTest::newRow("new file") << int(VAL_NEW_FILE_SELECTED) << QByteArray("/tmp/a.dat") << 64 << int(VAL_NEW_FILE_SELECTED) << QByteArray("/tmp/a.dat");
        // The path has ten characters and needs eleven bytes with its terminating NUL. The next
        // row offers ten, and gets an error and an unchanged buffer instead of a shortened path.
        QTest::newRow("existing, exactly fits") << int(VAL_EXISTING_FILE_SELECTED) << QByteArray("/tmp/a.dat") << 11 << int(VAL_EXISTING_FILE_SELECTED) << QByteArray("/tmp/a.dat");
        QTest::newRow("one byte too long") << int(VAL_EXISTING_FILE_SELECTED) << QByteArray("/tmp/a.dat") << 10 << int(kFileSelectPathTooLong) << QByteArray("untouched");
        // The handler sets a path in this row as well; the answer decides, and without a selected
        // file the path is dropped.
        QTest::newRow("cancelled") << int(VAL_NO_FILE_SELECTED) << QByteArray("/tmp/a.dat") << 64 << int(VAL_NO_FILE_SELECTED) << QByteArray("untouched");
        QTest::newRow("failure passed on") << -7 << QByteArray("/tmp/a.dat") << 64 << -7 << QByteArray("untouched");
        QTest::newRow("file without a path") << int(VAL_NEW_FILE_SELECTED) << QByteArray() << 64 << int(kFileSelectBadArgument) << QByteArray("untouched");
        QTest::newRow("unknown answer") << 3 << QByteArray("/tmp/a.dat") << 64 << int(kFileSelectBadArgument) << QByteArray("untouched");
    }
    void handlerAnswersFollowThePathRules() {
        QFETCH(int, answer);
        QFETCH(QByteArray, chosen);
        QFETCH(int, pathSize);
        QFETCH(int, result);
        QFETCH(QByteArray, path);
        SetFileSelectHandler([&](const FileSelectRequest &, std::string *out) {
            *out = chosen.toStdString();
            return answer;
        });
        // The buffer has 64 bytes whatever size the popup is told, so no row may name a larger
        // one.
        char pathName[64] = "untouched";
        QCOMPARE(FileSelectPopup("", "", "*.dat", "t", VAL_OK_BUTTON, 0, 0, 1, 1, pathName, pathSize), result);
        QCOMPARE(QByteArray(pathName), path);
    }

    void badArgumentsReachNoHandler_data() {
        QTest::addColumn<bool>("nullPath");
        QTest::addColumn<int>("pathSize");
        QTest::addColumn<int>("button");
        // Each row spoils one argument and keeps the others valid, so the refusal can be traced to
        // that argument.
        QTest::newRow("no path buffer") << true << 64 << int(VAL_OK_BUTTON);
        QTest::newRow("path size 0") << false << 0 << int(VAL_OK_BUTTON);
        QTest::newRow("button below range") << false << 64 << -1;
        QTest::newRow("button above range") << false << 64 << int(VAL_LOAD_BUTTON) + 1;
    }
    void badArgumentsReachNoHandler() {
        QFETCH(bool, nullPath);
        QFETCH(int, pathSize);
        QFETCH(int, button);
        int calls = 0;
        // Counts the call, then answers as if cancelled; the count must stay 0 because the
        // arguments are checked before the handler is asked.
        SetFileSelectHandler([&calls](const FileSelectRequest &, std::string *) { return ++calls, VAL_NO_FILE_SELECTED; });
        char path[64] = "untouched";
        QCOMPARE(FileSelectPopup("", "", "", "", button, 0, 0, 1, 1, nullPath ? nullptr : path, pathSize),
                 int(kFileSelectBadArgument));
        QCOMPARE(calls, 0);
        QCOMPARE(QByteArray(path), QByteArray("untouched"));
    }

    void realDialogShowsTheRequest_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("restrictExtension");
        QTest::addColumn<int>("allowMakeDirectory");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("acceptMode");
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<bool>("newFolderShown");
        // Save and OK let the user name a file that need not exist, Load and Select only one that
        // does. Without the restriction to the extension, a second filter for all files is
        // offered.
        QTest::newRow("save, only the filter, no new folder") << int(VAL_SAVE_BUTTON) << 1 << 0 << QStringList{"*.dat"} << "Save"
            << int(QFileDialog::AcceptSave) << int(QFileDialog::AnyFile) << false;
        QTest::newRow("OK") << int(VAL_OK_BUTTON) << 1 << 1 << QStringList{"*.dat"} << "OK"
            << int(QFileDialog::AcceptSave) << int(QFileDialog::AnyFile) << true;
        QTest::newRow("load, all files offered") << int(VAL_LOAD_BUTTON) << 0 << 1 << QStringList{"*.dat", "All files (*)"} << "Load"
            << int(QFileDialog::AcceptOpen) << int(QFileDialog::ExistingFile) << true;
        QTest::newRow("select") << int(VAL_SELECT_BUTTON) << 1 << 1 << QStringList{"*.dat"} << "Select"
            << int(QFileDialog::AcceptOpen) << int(QFileDialog::ExistingFile) << true;
    }
    void realDialogShowsTheRequest() {
        QFETCH(int, button);
        QFETCH(int, restrictExtension);
        QFETCH(int, allowMakeDirectory);
        QFETCH(QStringList, filters);
        QFETCH(QString, label);
        QFETCH(int, acceptMode);
        QFETCH(int, fileMode);
        QFETCH(bool, newFolderShown);
        QWidget window;
        window.show();
        window.activateWindow();
        // The dialog is expected to take the active window as its parent, so the window must
        // really be active before the popup is called.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        struct {
            // The starting values are ones the checks reject, such as native being true and the
            // modes -1, so a dialog that was never inspected cannot pass.
            bool shown = false, modal = false, native = true, newFolder = false;
            QWidget *parent = nullptr;
            QString title, directory, proposed, label;
            QStringList filters;
            int acceptMode = -1, fileMode = -1;
        } seen;
        seen.newFolder = !newFolderShown;  // a button that is not found fails the check
        WhenDialogShows([&seen](QFileDialog *d) {
            seen.shown = true;
            seen.modal = d->isModal();
            seen.native = !d->testOption(QFileDialog::DontUseNativeDialog);
            seen.parent = d->parentWidget();
            seen.title = d->windowTitle();
            seen.directory = d->directory().absolutePath();
            // Taking the first entry this way yields an empty string if nothing is selected, where
            // indexing an empty list would not be allowed.
            seen.proposed = d->selectedFiles().value(0);
            seen.filters = d->nameFilters();
            seen.label = d->labelText(QFileDialog::Accept);
            seen.acceptMode = d->acceptMode();
            seen.fileMode = d->fileMode();
            // This is the object name Qt gives the button in its own dialog, so it is found only
            // when the native dialog is not used.
            if (auto *b = d->findChild<QToolButton *>("newFolderButton")) seen.newFolder = b->isVisible();
        });
        char path[256] = "untouched";
        // The action only records, then WhenDialogShows rejects the dialog; hence no file is
        // selected and the buffer stays as it was.
        QCOMPARE(FileSelectPopup(dir.path().toLocal8Bit().constData(), "proposed.dat", "*.dat", "Data \xB5m", button, 1,
                                 restrictExtension, 1, allowMakeDirectory, path, sizeof path),
                 int(VAL_NO_FILE_SELECTED));
        QCOMPARE(QByteArray(path), QByteArray("untouched"));
        QVERIFY(seen.shown);
        QVERIFY(seen.modal);
        QVERIFY(!seen.native);
        QCOMPARE(seen.parent, &window);
        // The single byte B5 passed in is the micro sign in Latin-1, and must appear as that
        // character and not as a broken UTF-8 sequence.
        QCOMPARE(seen.title, QString::fromUtf8("Data µm"));
        QCOMPARE(seen.directory, dir.path());
        QCOMPARE(seen.proposed, dir.filePath("proposed.dat"));
        QCOMPARE(seen.filters, filters);
        QCOMPARE(seen.label, label);
        QCOMPARE(seen.acceptMode, acceptMode);
        QCOMPARE(seen.fileMode, fileMode);
        QCOMPARE(seen.newFolder, newFolderShown);
    }

    void realDialogTakesATypedName_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("restrictExtension");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("chosen");  // in the start directory
        QTest::addColumn<bool>("toAppend");
        QTest::newRow("new name gets the extension") << int(VAL_SAVE_BUTTON) << 1 << "mine" << int(VAL_NEW_FILE_SELECTED) << "mine.dat" << false;
        // The extension is added after the typed one, not put in its place: mine.txt becomes
        // mine.txt.dat.
        QTest::newRow("another extension gets it too") << int(VAL_SAVE_BUTTON) << 1 << "mine.txt" << int(VAL_NEW_FILE_SELECTED) << "mine.txt.dat" << false;
        QTest::newRow("unrestricted name kept") << int(VAL_SAVE_BUTTON) << 0 << "mine" << int(VAL_NEW_FILE_SELECTED) << "mine" << false;
        // The typed name lacks the extension and is still found, because it is completed to
        // old.dat before the file is looked up.
        QTest::newRow("existing file") << int(VAL_LOAD_BUTTON) << 1 << "old" << int(VAL_EXISTING_FILE_SELECTED) << "old.dat" << false;
        // Saving over a file asks first; answered No, the dialog stays open.
        QTest::newRow("existing file to save over") << int(VAL_SAVE_BUTTON) << 1 << "old" << int(VAL_NO_FILE_SELECTED) << "" << false;
        // The same input as the row above, but through the popup for appending, which accepts an
        // existing file without asking.
        QTest::newRow("existing file to append to") << int(VAL_SAVE_BUTTON) << 1 << "old" << int(VAL_EXISTING_FILE_SELECTED) << "old.dat" << true;
        // The dialog stays open and is then cancelled.
        QTest::newRow("leaving the directory refused") << int(VAL_SAVE_BUTTON) << 1 << "../mine" << int(VAL_NO_FILE_SELECTED) << "" << false;
    }
    void realDialogTakesATypedName() {
        QFETCH(int, button);
        QFETCH(int, restrictExtension);
        QFETCH(QString, typed);
        QFETCH(int, result);
        QFETCH(QString, chosen);
        QFETCH(bool, toAppend);
        // Must exist before the dialog opens, since the rows that type old depend on finding it.
        write("old.dat", "1\n");
        WhenDialogShows([typed](QFileDialog *d) {
            auto *edit = d->findChild<QLineEdit *>("fileNameEdit");
            if (!edit) return;
            edit->setText(typed);  // typing would open the completer's list
            // When saving over old.dat this call does not return until the question is closed by
            // the timer in WhenDialogShows.
            QTest::keyClick(edit, Qt::Key_Return);
        });
        char path[256] = "untouched";
        const auto popup = toAppend ? FileSelectPopupToAppend : FileSelectPopup;
        QCOMPARE(popup(dir.path().toLocal8Bit().constData(), "proposed.dat", "*.dat", "t", button, 1, restrictExtension, 1,
                       1, path, sizeof path),
                 result);
        // An empty chosen column stands for no selection, where the buffer must keep its first
        // content.
        QCOMPARE(QString::fromLocal8Bit(path), chosen.isEmpty() ? QString("untouched") : dir.filePath(chosen));
    }

private:
    // Writes bytes to a file in the test directory; returns its name, valid
    // until the next call.
    const char *write(const QString &name, const QByteArray &bytes) {
        // The file object is destroyed on return, which closes it and writes out its buffer, so
        // the caller finds the complete file under the name. On failure the empty name makes the
        // caller's next step fail.
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) return "";
        lastName = f.fileName().toLocal8Bit();
        return lastName.constData();
    }
    static QByteArray read(const char *name) {
        QFile f(QString::fromLocal8Bit(name));
        // The substitute text differs from what the tests expect to read, so an unreadable file is
        // not mistaken for an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    }

    // Shared by all tests of the class and deleted with its contents when the test object is
    // destroyed.
    QTemporaryDir dir;
    // Owns the bytes behind the pointer that write returns; assigning the next name invalidates
    // the earlier pointer.
    QByteArray lastName;
};

// The real dialog tests need the application object with widgets that this main function creates.
QTEST_MAIN(FileIoTest)
#include "test_file_io.moc"
