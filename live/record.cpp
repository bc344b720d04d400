// The Record toggle and the lines of a recording. Each line is written
// whole with one write(2) as its frame is taken, so that everything up to
// the last frame is with the OS at once (a crash of the program loses
// nothing; no fsync, which would cost a disk flush per frame); the count
// on the panel follows at most four times a second.
#include "live/record.h"

#include "link/serial_link.h"
#include "live/gui.h"
#include "live/line_file.h"
#include "live/record_line.h"
#include "platform/file_select.h"
#include "platform/userint.h"
#include "panels/panel_ids.h"
#include "panels/status_box.h"
#include "panels/program_dir.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace ravor {

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kCountEvery = std::chrono::milliseconds(250);

struct Recording {
    LineFile file;
    unsigned lines = 0;
    Clock::time_point start, countShown;
};
Recording recording;
std::string lastFolder;  // of the last file chosen

void ShowCount() {
    SetCtrlVal(pHandle, PANEL_RecordCount, recording.lines);
    recording.countShown = Clock::now();
}

std::string ProposedName() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[48];
    std::strftime(name, sizeof name, "ravor-%Y%m%d-%H%M%S.csv", &local);
    return name;
}

std::string ProposedFolder() {
    if (!lastFolder.empty()) return lastFolder;
    const char *home = std::getenv("HOME");
    return home && *home ? home : proj_dir;
}

void Refuse(int panel, int control, const std::string &why) {
    SetCtrlVal(panel, control, 0);
    ShowStatusText(("Recording not started: " + why).c_str());
}

void StartRecording(int panel, int control) {
    char path[1024];
    // A recording appends to a file it may choose: no "replace?" question.
    const int chosen = FileSelectPopupToAppend(ProposedFolder().c_str(), ProposedName().c_str(), "*.csv",
                                               "Record run frames to a CSV file", VAL_SAVE_BUTTON,
                                               /*restrictDirectory*/ 0, /*restrictExtension*/ 1, /*allowCancel*/ 1,
                                               /*allowMakeDirectory*/ 1, path, sizeof path);
    if (chosen == VAL_NO_FILE_SELECTED) {
        SetCtrlVal(panel, control, 0);
        return;
    }
    if (chosen < 0) {
        Refuse(panel, control, chosen == kFileSelectPathTooLong ? "the path is too long" : "the file dialog failed");
        return;
    }
    const std::string file = path;
    if (const auto slash = file.rfind('/'); slash != std::string::npos) lastFolder = file.substr(0, slash + 1);

    // A file-size limit then fails the write (EFBIG) instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    if (const std::string why = recording.file.open(path, RecordHeader()); !why.empty()) {
        Refuse(panel, control, why);
        return;
    }
    recording.lines = 0;
    recording.start = Clock::now();
    ShowCount();
}

void FinishRecording(const char *why) {
    if (!recording.file.isOpen()) return;
    recording.file.close();
    SetCtrlVal(pHandle, PANEL_TOGGBTN_Record, 0);
    ShowCount();
    if (why) ShowStatusText((std::string("Recording stopped: ") + why).c_str());
}
}  // namespace

int CC_TOGGBTN_Record(int panel, int control, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    int on = 0;
    GetCtrlVal(panel, control, &on);
    if (on == 0) EndRecording();
    else if (!recording.file.isOpen()) StartRecording(panel, control);
    return 0;
}

void RecordRunFrame() {
    // rx_flag: the answer to the last request is in; without it the live
    // variables hold no new frame.
    if (!recording.file.isOpen() || rx_flag != 1) return;
    char line[kRecordLineMax];
    const int size = FormatRecordLine(line, sizeof line, recording.start);
    if (size <= 0 || static_cast<std::size_t>(size) >= sizeof line) return;  // never: kRecordLineMax
    if (const int error = recording.file.append(line, static_cast<std::size_t>(size))) {
        FinishRecording(ErrorText(error));
        return;
    }
    ++recording.lines;
    if (Clock::now() - recording.countShown >= kCountEvery) ShowCount();
}

void EndRecording() { FinishRecording(nullptr); }

}  // namespace ravor
