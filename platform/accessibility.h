// What screen readers and other assistive technology get of the panels:
// operable controls take the standard actions with exactly the effect of a
// mouse click, readouts expose the number they show and announce its
// changes, graphs say what they show. The accessible name of a control is
// always its caption.
#pragma once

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
