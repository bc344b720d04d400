// A small non-modal window of controls for playing something back: what
// plays and where it stands, Pause (a toggle), the speed (x1, x4, x16),
// Step forward, a position slider and Stop playback. Every control is
// reached by Tab and by its access key (Alt and the underlined letter), and
// a screen reader finds each by name, the slider with its value and a text
// saying where playback stands. Escape or closing the window stops, as
// Stop playback does.
#pragma once

#include <functional>
#include <string>

class QWidget;

inline constexpr int kPlayerSpeeds[] = {1, 4, 16};

struct PlayerActions {
    std::function<void(bool paused)> pause;
    std::function<void(int speed)> speed;  // one of kPlayerSpeeds
    std::function<void()> step;
    std::function<void(int position)> seek;  // the slider moved by the user
    std::function<void()> stop;
};

// What the window shows; all texts UTF-8.
struct PlayerView {
    std::string title;     // the window's title
    std::string what;      // a line naming what plays
    std::string where;     // where playback stands, also the slider's description
    int position = 0, last = 0;
    bool paused = false;
    int speed = 1;
};

// Opens the window over the panel (or, open already, gives it new actions)
// and gives it the keyboard focus on Pause.
void ShowPlayerWindow(int panel, const PlayerView &view, PlayerActions actions);
// Shows the view; the program's changes raise no action.
void UpdatePlayerWindow(const PlayerView &view);
// Closes the window without calling stop.
void ClosePlayerWindow();
// The open window, or null.
QWidget *PlayerWindow();
