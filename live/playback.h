// Playing a recording back: "Open recording..." on the strip chart's
// context menu, or Ctrl+O on the main panel, takes a Record CSV through the
// readouts, the bar graph, the strip chart and the statistics as a run
// would, frame by frame at its recorded pace, with a window of controls
// (pause, speed, single steps, position). The sensor link is left alone:
// while a recording plays, everything that would talk to the sensor is
// dimmed and no live loop starts; a recording starts only when no loop and
// no exchange runs. Stop ends it. Lines that are no recording's are named
// in the status box and skipped; the rest plays.
#pragma once

#include <string>

namespace ravor {

inline constexpr const char *kOpenRecordingMenuText = "&Open recording...";
inline constexpr const char *kOpenRecordingKeys = "Ctrl+O";

// Adds the menu item to the strip chart's context menu and the key to the
// main panel; after the panels are loaded and the graphs have their menus.
void OfferPlayback();

// Asks for a recording and plays it.
void OpenRecording();
// Plays the recording at path, in place of one playing. False, with why in
// the status box, when it does not play.
bool PlayRecording(const std::string &path);
bool PlaybackActive();
// Ends a playback under way: the controls undimmed, the parameter block and
// the setpoint and tolerance as the sensor gave them. Nothing without one.
void StopPlayback();

}  // namespace ravor
