#include "platform/whole_file.h"

#include <QSaveFile>

WholeFileResult WriteWholeFile(const QString &path, const QByteArray &content) {
    // Never falls back to writing in place: that is what it is here to avoid.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return WholeFileResult::CannotCreate;
    // A small file stays in QSaveFile's buffer until commit(), which renames
    // even when writing it out failed: flush first, and leave without
    // committing on any failure, so that the temporary file is discarded and
    // the old one stays.
    if (file.write(content) != content.size() || !file.flush() || !file.commit())
        return WholeFileResult::CannotWrite;
    return WholeFileResult::Written;
}
