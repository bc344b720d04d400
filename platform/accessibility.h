// What screen readers and other assistive technology get of the panels:
// operable controls take the standard actions with exactly the effect of a
// mouse click, readouts expose the number they show and announce its
// changes, graphs say what they show. The accessible name of a control is
// always its caption.
#pragma once

class QAbstractItemView;
class QAccessibleEvent;

// Gives the panels' own widgets their accessibility; called before a panel
// is built (repeat calls do nothing).
void InstallAccessibility();

// Whether anyone listens to accessibility notifications: an assistive
// technology, or a watcher (observe.h).
bool AccessibilityListening();
// Hands a notification of a change the program made to the watcher and to
// the assistive technology.
void NotifyAccessibility(QAccessibleEvent *event);

// Tells assistive technology that rows first..last of an item view are new
// (numbered as the view now stands); the view must have laid them out first:
// a tree view's accessible table reads the rows from its layout. The change
// reaches the watcher, and the view's accessible table even when no
// assistive technology listens; each new cell is announced as a new child of
// the table (AT-SPI's children-changed, which screen readers follow).
void NotifyRowsInserted(QAbstractItemView *view, int first, int last);
// The same for rows first..last that are gone (numbered as they stood), the
// view laid out without them.
void NotifyRowsRemoved(QAbstractItemView *view, int first, int last);
