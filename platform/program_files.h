// Where the program's own files (the panel file, the logo bitmaps) lie:
// beside the program in the build tree, in the data folder under share/
// once the program is installed.
#pragma once

#include <QString>

// The path of the program's file `name` for a program in binaryDir: beside
// the program when the file is there, else in the installed data folder
// when it is there, else beside the program (so that an error names the
// place looked in first).
QString ProgramFilePath(const QString &binaryDir, const QString &name);

// The same for this program; needs the application object.
QString ProgramFilePath(const QString &name);
