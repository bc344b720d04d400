// The file dialog under the name the program uses, and a seam through which
// tests and scripts answer it instead of a user.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Text of the confirm button; Select and Load choose an existing file, OK and
// Save may also name a new one.
enum { VAL_SELECT_BUTTON = 0, VAL_OK_BUTTON = 1, VAL_SAVE_BUTTON = 2, VAL_LOAD_BUTTON = 3 };
enum { VAL_NO_FILE_SELECTED = 0, VAL_EXISTING_FILE_SELECTED = 1, VAL_NEW_FILE_SELECTED = 2 };

// Failures (all negative).
enum { kFileSelectBadArgument = -1, kFileSelectNoApplication = -2, kFileSelectPathTooLong = -3 };

// Opens a modal file dialog. Returns VAL_EXISTING_FILE_SELECTED or
// VAL_NEW_FILE_SELECTED with the chosen path (zero-terminated, local 8-bit
// encoding) in pathName; VAL_NO_FILE_SELECTED when the user cancelled; a
// negative value on failure (bad arguments, no application object, or a
// chosen path that does not fit pathSize: a path is never cut, since a cut
// path names another file). pathName is left as it was unless a file was
// chosen.
//
// The title is Windows-1252 like the program's other texts; directory, file
// name and filter (patterns such as "*.dat", several separated by ';' or
// spaces) are local 8-bit. restrictDirectory keeps the user in
// defaultDirectory. restrictExtension offers only the filter and appends the
// first pattern's extension to a chosen name that matches none ("mine" ->
// "mine.dat"); without it "All files (*)" is offered as well.
// allowMakeDirectory 0 hides the dialog's "New Folder" button (and with it
// the context menu's entry), while rename and delete stay. allowCancel is
// always taken as 1: the dialog always has Cancel and a close button.
int FileSelectPopup(const char *defaultDirectory, const char *defaultFileName, const char *fileFilter,
                    const char *title, int buttonLabel, int restrictDirectory, int restrictExtension,
                    int allowCancel, int allowMakeDirectory, char *pathName, std::size_t pathSize);

// FileSelectPopup for a file the program appends to: choosing an existing
// file asks nothing, since nothing in it is replaced.
int FileSelectPopupToAppend(const char *defaultDirectory, const char *defaultFileName, const char *fileFilter,
                            const char *title, int buttonLabel, int restrictDirectory, int restrictExtension,
                            int allowCancel, int allowMakeDirectory, char *pathName, std::size_t pathSize);

// The arguments of one FileSelectPopup call; null strings arrive as "".
struct FileSelectRequest {
    std::string defaultDirectory;
    std::string defaultFileName;
    std::string fileFilter;
    std::string title;
    int buttonLabel = VAL_SELECT_BUTTON;
    int restrictDirectory = 0;
    int restrictExtension = 0;
    int allowCancel = 1;
    int allowMakeDirectory = 1;
    bool askBeforeReplacing = true;  // false for FileSelectPopupToAppend
};

// Answers FileSelectPopup in place of the dialog: returns one of the VAL_
// results (with the path in chosenPath, local 8-bit) or a negative failure,
// which FileSelectPopup passes on. The path must fit pathSize like a chosen
// one; an empty path with a file result, or an unknown result, is
// kFileSelectBadArgument. An empty handler brings the dialog back.
using FileSelectHandler = std::function<int(const FileSelectRequest &request, std::string *chosenPath)>;
void SetFileSelectHandler(FileSelectHandler handler);
