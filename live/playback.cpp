// Playback keeps one frame read ahead: the one shown next, whose recorded
// seconds say when. Each frame is due its recorded gap after the one
// before, divided by the speed, counted from when that one was due, so
// that the timer's own lateness does not add up; a playback that falls
// behind (a busy machine, x16 on a slow display) goes on from now instead
// of rushing to catch up. The window's position and texts follow at most
// four times a second while playing, at once on every step, pause or seek.
#include "live/playback.h"

#include "link/frame.h"
#include "live/gui.h"
#include "live/live_statistics.h"
#include "live/recording_file.h"
#include "panels/panel_ids.h"
#include "panels/status_box.h"
#include "platform/context_menu.h"
#include "platform/file_select.h"
#include "platform/panel_shortcut.h"
#include "platform/panel_title.h"
#include "platform/player_window.h"
#include "platform/single_shot.h"
#include "platform/text_codec.h"
#include "platform/userint.h"
#include "platform/utility.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>

namespace ravor {

namespace {
constexpr double kViewEvery = 0.25;    // s between updates of the window while playing
constexpr double kFallenBehind = 1.0;  // s late: go on from now
// The longest wait between two frames: a gap longer than this in a
// recording (a clock set forward, a recording appended hours later) plays
// as this long.
constexpr double kLongestGap = 5.0;
// Lines read at most before the window gets its events again: a long run
// of bad lines is read a turn at a time, and the status box names the
// first bad line of each turn (the window counts them all).
constexpr int kLinesPerTurn = 1000;

// Everything that would talk to the sensor: dimmed while a recording plays,
// then as it was before.
struct LinkControl {
    int *panel;
    int control;
};
const LinkControl kLinkControls[] = {
    {&pHandle, PANEL_BTNRun},       {&pHandle, PANEL_BTNVideo},       {&pHandle, PANEL_BTNGet},
    {&pHandle, PANEL_BTNSend},      {&pHandle, PANEL_ButtonTeach},    {&pHandle, PANEL_ButtonReset},
    {&pHandle, PANEL_DropDCom},     {&pPopup, POPUP_ActivateCalibration}, {&pPopup, POPUP_DiscardCalibration},
    {&pPopup, POPUP_ButtonSaveCalValues},
};

struct Playback {
    RecordingFile file;
    std::string path, name;
    bool on = false, paused = false, ended = false;
    int speed = 1;
    SingleShot timer;

    std::optional<RecordedFrame> next;  // read ahead
    enum class Ahead { kFrame, kEnd, kMore } ahead = Ahead::kEnd;  // kMore: the turn ran out first
    std::uint64_t nextAt = 0;           // its frame number
    std::optional<RecordedFrame> shown;
    std::uint64_t shownAt = 0;
    double due = 0;  // Timer() when `next` is due
    std::uint64_t badLines = 0;
    double viewShown = -1;

    // What playing changes that is the sensor's: back at the end.
    unsigned short block[PNUM] = {};
    unsigned short setpoint = 0, tolerance = 0;
    int dimmed[std::size(kLinkControls)] = {};
    std::string title;
};
Playback playback;

// A UTF-8 text in the status box, which speaks Windows-1252.
void ShowStatusUtf8(const std::string &text) {
    char shown[512];
    ToCp1252(QString::fromStdString(text), shown, sizeof shown);
    ShowStatusText(shown);
}

std::string BaseName(const std::string &path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", s);
    return text;
}

PlayerView View() {
    const Playback &p = playback;
    const std::uint64_t frames = p.file.Frames();
    std::string where;
    if (p.shown) {
        where = "Frame " + std::to_string(p.shownAt + 1) + " of " + std::to_string(frames) + " (line " +
                std::to_string(p.shownAt + 2) + "), recorded at " + Seconds(p.shown->seconds);
    } else {
        where = "No frame shown yet, " + std::to_string(frames) + " frames";
    }
    where += p.ended ? "; played to the end" : p.paused ? "; paused" : "; playing at ×" + std::to_string(p.speed);
    if (p.badLines > 0)
        where += "; " + std::to_string(p.badLines) + (p.badLines == 1 ? " line" : " lines") +
                 " skipped, not a recording's";
    const auto last = static_cast<int>(std::min<std::uint64_t>(frames > 0 ? frames - 1 : 0, 0x7FFFFFFF));
    const auto position = static_cast<int>(std::min<std::uint64_t>(p.shownAt, static_cast<std::uint64_t>(last)));
    return {.title = "Playback: " + p.name,
            .what = "Playing the recording " + p.path + ": the views show recorded frames, not the sensor.",
            .where = where,
            .position = position,
            .last = last,
            .paused = p.paused,
            .speed = p.speed};
}

void ShowView(bool now) {
    const double t = Timer();
    if (!now && t - playback.viewShown < kViewEvery) return;
    playback.viewShown = t;
    UpdatePlayerWindow(View());
}

// Reads on to the next frame, skipping the lines that are none, for at
// most a turn.
void ReadAhead() {
    Playback &p = playback;
    p.next.reset();
    RecordedFrame frame;
    RecordingProblem problem;
    bool named = false;
    for (int n = 0; n < kLinesPerTurn; ++n) {
        const std::uint64_t at = p.file.Position();
        switch (p.file.Read(&frame, &problem)) {
            case RecordingFile::Outcome::kFrame:
                p.next = frame;
                p.nextAt = at;
                p.ahead = Playback::Ahead::kFrame;
                return;
            case RecordingFile::Outcome::kBadLine:
                ++p.badLines;
                if (!std::exchange(named, true)) ShowStatusUtf8(problem.Text(p.name) + " (skipped)");
                break;
            case RecordingFile::Outcome::kEnd: p.ahead = Playback::Ahead::kEnd; return;
        }
    }
    p.ahead = Playback::Ahead::kMore;
}

// The frame into the live variables as a run frame comes, and on to the
// views.
void TakeFrame(const RecordedFrame &frame) {
    const auto words = frame.SentWords();
    std::copy(words.begin(), words.end(), pp);
    CopyRunFrame(kRunLoopWords);
    ShowRunFrame();
}

void Schedule();

// Shows the frame read ahead and reads on; false when this turn found
// none yet (the next turn goes on searching).
bool ShowNext() {
    Playback &p = playback;
    if (p.ahead == Playback::Ahead::kMore) ReadAhead();
    if (p.ahead == Playback::Ahead::kMore) return false;
    if (!p.next) {
        if (!p.ended) ShowStatusUtf8("Recording " + p.name + " played to its end");
        p.ended = p.paused = true;
        p.timer.Cancel();
        ShowView(true);
        return true;
    }
    p.shown = p.next;
    p.shownAt = p.nextAt;
    TakeFrame(*p.shown);
    ReadAhead();
    return true;
}

void Schedule() {
    Playback &p = playback;
    if (p.paused) return;
    const double now = Timer();
    const double gap = p.next && p.shown ? std::clamp((p.next->seconds - p.shown->seconds) / p.speed, 0.0, kLongestGap)
                                         : 0.0;  // still searching: on at once
    p.due = (p.due < now - kFallenBehind ? now : p.due) + gap;
    // A whole number of milliseconds for any gap: clamped above.
    const int wait = static_cast<int>(std::lround(std::max(0.0, p.due - now) * 1000.0));
    p.timer.Start(wait, [] {
        if (ShowNext()) ShowView(false);
        Schedule();
    });
}

// From the frame shown on, at the present speed.
void Play() {
    playback.due = Timer();
    Schedule();
}

// The next frame at once, searching on turn by turn where bad lines take
// more than one; then, unless paused, on at the pace.
void ShowNextThenPlay() {
    if (!ShowNext()) {
        playback.timer.Start(0, ShowNextThenPlay);
        return;
    }
    ShowView(true);
    if (!playback.paused) Play();
}

// Playback from frame `position` on; the statistics count afresh, since
// the frames counted no longer follow each other.
void PlayFrom(std::uint64_t position) {
    Playback &p = playback;
    p.timer.Cancel();
    p.ended = false;
    p.file.Seek(position);
    ResetLiveStatistics(StatisticsStart::kPlayback);
    ReadAhead();
    ShowNextThenPlay();
}

void Pause(bool paused) {
    Playback &p = playback;
    if (!p.on || paused == p.paused) return;
    p.paused = paused;
    p.timer.Cancel();
    if (!paused && p.ended) {
        PlayFrom(0);  // once more from the start
        return;
    }
    if (!paused) Play();
    ShowView(true);
}

void Step() {
    playback.paused = true;
    playback.timer.Cancel();
    ShowNextThenPlay();
}

void Seek(int position) { PlayFrom(static_cast<std::uint64_t>(std::max(0, position))); }

void SetSpeed(int speed) {
    playback.speed = speed;
    playback.timer.Cancel();
    if (!playback.paused) Play();
    ShowView(true);
}

void DimLinkControls() {
    Playback &p = playback;
    for (std::size_t i = 0; i < std::size(kLinkControls); ++i) {
        GetCtrlAttribute(*kLinkControls[i].panel, kLinkControls[i].control, ATTR_DIMMED, &p.dimmed[i]);
        SetCtrlAttribute(*kLinkControls[i].panel, kLinkControls[i].control, ATTR_DIMMED, 1);
    }
}

void RestoreLinkControls() {
    for (std::size_t i = 0; i < std::size(kLinkControls); ++i)
        SetCtrlAttribute(*kLinkControls[i].panel, kLinkControls[i].control, ATTR_DIMMED, playback.dimmed[i]);
}

// The folder of the last recording opened; the home folder until then.
char lastFolder[1024];
}  // namespace

bool PlaybackActive() { return playback.on; }

bool PlayRecording(const std::string &path) {
    StopPlayback();
    if (!LiveLoopMayStart()) {
        ShowStatusText("Recording not played: press Stop first, the sensor is busy");
        return false;
    }
    Playback &p = playback;
    const std::string name = BaseName(path);
    if (const auto problem = p.file.Open(path)) {
        ShowStatusUtf8("Not a recording: " + problem->Text(name));
        return false;
    }
    p.path = path;
    p.name = name;
    p.on = true;
    p.paused = p.ended = false;
    p.speed = 1;
    p.shown.reset();
    p.shownAt = 0;
    p.badLines = 0;
    std::copy(std::begin(pp), std::end(pp), p.block);
    p.setpoint = tVal;
    p.tolerance = tTol;
    DimLinkControls();
    SetCtrlAttribute(pHandle, PANEL_VIDEOGRAPH, ATTR_VISIBLE, 0);
    SetCtrlAttribute(pHandle, PANEL_STRIPCHART, ATTR_VISIBLE, 1);
    p.title = PanelTitle(pHandle);
    SetPanelTitle(pHandle, p.title + " — recording " + name);
    ShowStatusUtf8("Playing recording " + name);

    ShowPlayerWindow(pHandle, View(),
                     {.pause = Pause, .speed = SetSpeed, .step = Step, .seek = Seek, .stop = StopPlayback});
    PlayFrom(0);
    return true;
}

void StopPlayback() {
    Playback &p = playback;
    if (!p.on) return;
    p.on = false;
    p.timer.Cancel();
    p.file.Close();
    ClosePlayerWindow();
    std::copy(std::begin(p.block), std::end(p.block), pp);
    tVal = p.setpoint;
    tTol = p.tolerance;
    RestoreLinkControls();
    SetPanelTitle(pHandle, p.title);
    ShowStatusUtf8("Playback of " + p.name + " ended");
}

void OpenRecording() {
    if (!lastFolder[0] && GetHomeDir(lastFolder, sizeof lastFolder) < 0) lastFolder[0] = '\0';
    char path[sizeof lastFolder];
    const int chosen = FileSelectPopup(lastFolder, "", "*.csv", "Open a recording to play back", VAL_LOAD_BUTTON,
                                       /*restrictDirectory*/ 0, /*restrictExtension*/ 0, /*allowCancel*/ 1,
                                       /*allowMakeDirectory*/ 0, path, sizeof path);
    if (chosen == VAL_NO_FILE_SELECTED) return;
    if (chosen < 0) {
        ShowStatusText(chosen == kFileSelectPathTooLong ? "Recording not played: the path is too long"
                                                        : "Recording not played: the file dialog failed");
        return;
    }
    if (const char *slash = std::strrchr(path, '/')) {
        const std::size_t n = std::max<std::size_t>(static_cast<std::size_t>(slash - path), 1);  // "/name": "/"
        std::memcpy(lastFolder, path, n);
        lastFolder[n] = '\0';
    }
    PlayRecording(path);
}

void OfferPlayback() {
    AddCtrlContextMenuItems(pHandle, PANEL_STRIPCHART, {{kOpenRecordingMenuText, OpenRecording}});
    SetPanelShortcut(pHandle, kOpenRecordingKeys, OpenRecording);
}

}  // namespace ravor
