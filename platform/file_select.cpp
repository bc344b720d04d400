/*
 * Asks for one file path, through Qt's dialog or through an installed handler. Both public
 * functions go to Popup and differ only in whether replacing an existing file is confirmed. Popup
 * checks the arguments, packs them into a FileSelectRequest, gets an answer from the handler or
 * ShowDialog, and applies the same checks to either answer before it writes to the caller's
 * buffer. FileDialog adds the directory and extension rules at the moment the user confirms.
 */
#include "platform/file_select.h"
#include "platform/text_codec.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QToolButton>

#include <cstring>

namespace {
FileSelectHandler &Handler() {
    static FileSelectHandler handler;
    return handler;
}

bool SameDirectory(const QString &a, const QString &b) {
    // The canonical path resolves links and "..", so two spellings of one directory compare equal.
    // It is empty for a path that does not exist; without the emptiness check two missing
    // directories would count as the same.
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

// Qt's dialog checks a typed name only for existence and overwriting; the
// directory and extension rules are applied here, before Qt's own accept
// runs, so that its overwrite question is about the name finally chosen.
class FileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    QString home;          // the one directory allowed; empty: any
    QStringList patterns;  // a chosen name must match one; empty: any
    QString suffix;        // appended to a name that matches none

    void accept() override {
        const QStringList files = selectedFiles();
        if (files.size() == 1) {
            // A directory is compared as itself and a file by the directory that holds it. With
            // home "/data", typing "sub/x.dat" gives "/data/sub", so the dialog goes back to home
            // and stays open.
            const QFileInfo info(files.first());
            // A named directory is entered by Qt's accept, so it counts as leaving.
            if (!home.isEmpty() && !SameDirectory(info.isDir() ? info.absoluteFilePath() : info.absolutePath(), home)) {
                setDirectory(home);
                return;
            }
            // The suffix is added, not swapped in: with "*.dat", "mine.txt" becomes
            // "mine.txt.dat". selectFile changes what selectedFiles returns, so Qt's accept below
            // works on the new name.
            if (!suffix.isEmpty() && !info.isDir() && !QDir::match(patterns, info.fileName()))
                selectFile(info.absoluteFilePath() + QLatin1Char('.') + suffix);
        }
        QFileDialog::accept();
    }
};

// "*.dat" -> "dat"; a pattern without one plain extension ("*", "*.*") gives none.
QString ExtensionOf(const QString &pattern) {
    if (!pattern.startsWith(QLatin1String("*."))) return {};
    const QString ext = pattern.mid(2);
    // "*.tar.gz" leaves "tar.gz", which contains a dot and so gives no suffix; the dialog then
    // leaves a typed name as it is.
    if (ext.isEmpty() || ext.contains(QLatin1Char('.')) || ext.contains(QLatin1Char('*')) ||
        ext.contains(QLatin1Char('?')) || ext.contains(QLatin1Char('[')))
        return {};
    return ext;
}

int ShowDialog(const FileSelectRequest &r, std::string *chosenPath) {
    static const char *const kLabels[] = {"Select", "OK", "Save", "Load"};
    FileDialog dialog(QApplication::activeWindow(), FromCp1252(r.title.c_str()),
                      QString::fromLocal8Bit(r.defaultDirectory.c_str()));
    // The dialog lives on the stack, so Qt must not delete it when it closes.
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    // Qt's own dialog rather than the desktop's: the same everywhere, and it
    // can be driven offscreen.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (r.buttonLabel == VAL_OK_BUTTON || r.buttonLabel == VAL_SAVE_BUTTON) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);  // Qt asks before overwriting
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!r.askBeforeReplacing) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // kLabels is in the order of the VAL_ button values. Popup has already refused a label outside
    // 0..3, so the index is in range.
    dialog.setLabelText(QFileDialog::Accept, QString::fromLatin1(kLabels[r.buttonLabel]));

    // "*.dat;*.txt" becomes "*.dat *.txt". simplified also trims and collapses the spaces, so the
    // split below yields no empty pattern, and the "*" fallback ensures there is a first one.
    QString filter = QString::fromLocal8Bit(r.fileFilter.c_str()).replace(QLatin1Char(';'), QLatin1Char(' ')).simplified();
    if (filter.isEmpty()) filter = QStringLiteral("*");
    if (r.restrictExtension) {
        dialog.setNameFilter(filter);
        dialog.patterns = filter.split(QLatin1Char(' '));
        dialog.suffix = ExtensionOf(dialog.patterns.first());
    } else {
        dialog.setNameFilters({filter, QStringLiteral("All files (*)")});
    }

    if (r.restrictDirectory) {
        // Taken from the dialog, not from the request, so that it is an absolute path even if the
        // default directory was relative or empty.
        dialog.home = dialog.directory().absolutePath();
        // Catches browsing out of home as it happens; accept covers a path typed into the name
        // field.
        QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [&dialog](const QString &dir) {
            if (!SameDirectory(dir, dialog.home)) dialog.setDirectory(dialog.home);
        });
    }
    if (!r.allowMakeDirectory) {
        // Qt has no option for this alone (ReadOnly also drops rename and
        // delete); its context menu offers "New Folder" only while this
        // button is visible.
        if (auto *button = dialog.findChild<QToolButton *>(QStringLiteral("newFolderButton"))) button->hide();
    }
    if (!r.defaultFileName.empty()) dialog.selectFile(QString::fromLocal8Bit(r.defaultFileName.c_str()));

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return VAL_NO_FILE_SELECTED;
    const QString path = dialog.selectedFiles().first();
    *chosenPath = QDir::toNativeSeparators(path).toLocal8Bit().toStdString();
    // Decided by what is on disk once the dialog has closed, so a name typed for a new file
    // reports VAL_NEW_FILE_SELECTED.
    return QFileInfo::exists(path) ? VAL_EXISTING_FILE_SELECTED : VAL_NEW_FILE_SELECTED;
}
}  // namespace

void SetFileSelectHandler(FileSelectHandler handler) { Handler() = std::move(handler); }

namespace {
int Popup(const char *defaultDirectory, const char *defaultFileName, const char *fileFilter, const char *title,
          int buttonLabel, int restrictDirectory, int restrictExtension, int allowCancel, int allowMakeDirectory,
          bool askBeforeReplacing, char *pathName, std::size_t pathSize) {
    if (!pathName || pathSize == 0 || buttonLabel < VAL_SELECT_BUTTON || buttonLabel > VAL_LOAD_BUTTON)
        return kFileSelectBadArgument;
    // The values are matched to the struct's fields by position. Several neighbours are plain
    // ints, so swapping two of them, here or in the struct, would still compile.
    const FileSelectRequest request{defaultDirectory ? defaultDirectory : "",
                                    defaultFileName ? defaultFileName : "",
                                    fileFilter ? fileFilter : "",
                                    title ? title : "",
                                    buttonLabel,
                                    restrictDirectory,
                                    restrictExtension,
                                    allowCancel,
                                    allowMakeDirectory,
                                    askBeforeReplacing};
    std::string chosen;
    int result;
    if (Handler()) {
        result = Handler()(request, &chosen);
    } else {
        // Widgets need a QApplication; a bare QCoreApplication fails this cast too. Only the
        // dialog path checks it, so a handler can answer without any application object.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return kFileSelectNoApplication;
        result = ShowDialog(request, &chosen);
    }
    if (result < 0 || result == VAL_NO_FILE_SELECTED) return result;
    // Guards against a handler that returns an unknown positive result, or claims a file without
    // giving its path.
    if ((result != VAL_EXISTING_FILE_SELECTED && result != VAL_NEW_FILE_SELECTED) || chosen.empty())
        return kFileSelectBadArgument;
    // An equal size is refused as well, because the terminating zero needs a byte: a path of 10
    // characters needs pathSize 11. The copy below takes that zero along.
    if (chosen.size() >= pathSize) return kFileSelectPathTooLong;
    std::memcpy(pathName, chosen.c_str(), chosen.size() + 1);
    return result;
}
}  // namespace

int FileSelectPopup(const char *defaultDirectory, const char *defaultFileName, const char *fileFilter,
                    const char *title, int buttonLabel, int restrictDirectory, int restrictExtension,
                    int allowCancel, int allowMakeDirectory, char *pathName, std::size_t pathSize) {
    return Popup(defaultDirectory, defaultFileName, fileFilter, title, buttonLabel, restrictDirectory,
                 restrictExtension, allowCancel, allowMakeDirectory, true, pathName, pathSize);
}

int FileSelectPopupToAppend(const char *defaultDirectory, const char *defaultFileName, const char *fileFilter,
                            const char *title, int buttonLabel, int restrictDirectory, int restrictExtension,
                            int allowCancel, int allowMakeDirectory, char *pathName, std::size_t pathSize) {
    return Popup(defaultDirectory, defaultFileName, fileFilter, title, buttonLabel, restrictDirectory,
                 restrictExtension, allowCancel, allowMakeDirectory, false, pathName, pathSize);
}
