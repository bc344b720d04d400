/*
 * Finds a data file by testing the disk anew at each call; the one-argument form supplies the
 * running program's folder.
 */
#include "platform/program_files.h"

#include "program_info.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString ProgramFilePath(const QString &binaryDir, const QString &name) {
    const QDir beside(binaryDir);
    if (QFileInfo::exists(beside.filePath(name))) return beside.filePath(name);
    const QString installed = QDir(beside.filePath(QLatin1String(program_info::kDataDirFromBinary))).filePath(name);
    // Folds any ".." steps as text, without resolving symbolic links: /usr/bin/../share/x becomes
    // /usr/share/x.
    if (QFileInfo::exists(installed)) return QDir::cleanPath(installed);
    return beside.filePath(name);
}

QString ProgramFilePath(const QString &name) { return ProgramFilePath(QCoreApplication::applicationDirPath(), name); }
