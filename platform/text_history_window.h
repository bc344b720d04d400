// The window that lists a text history: newest first, each row its local
// time to the millisecond and its text, following the history while open.
// Non-modal. Ctrl+C copies the selected rows, "Copy all" every row, each
// row as one line "time<TAB>text"; Escape or Close closes it.
#pragma once

#include <QDateTime>
#include <QString>

class QWidget;
class TextHistory;

// Opens the history's window over the panel, or raises it when it is open
// already, and gives it the keyboard focus. The window is the panel's: it
// goes with it.
void ShowTextHistory(int panel, TextHistory &history, const QString &title);

// The history's open window, or null.
QWidget *TextHistoryWindow(const TextHistory &history);

// A time as the window shows and copies it: "2025-03-07 14:05:09.042".
QString HistoryTimeText(const QDateTime &time);
