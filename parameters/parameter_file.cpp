// Parameter files: the sixteen words of the set as unsigned decimal numbers,
// in the order of the parameter block.
#include "link/com232.h"
#include "parameters/parameter_file_format.h"
#include "parameters/parameters.h"
#include "platform/file_io.h"
#include "platform/file_select.h"
#include "platform/utility.h"
#include "panels/panel_ids.h"
#include "panels/status_box.h"
#include "panels/program_dir.h"

#include <cstdio>

namespace ravor {

namespace {
constexpr const char *kProposedName = "CVRApara.dat";
constexpr const char *kFilter = "*.dat";

// One status line: what failed and why.
void ReportFileFailure(const char *what, const char *why) {
    char text[sizeof szStatus];
    std::snprintf(text, sizeof text, "%s: %s", what, why);
    SetStatus(text);
    ShowStatus();
}
}  // namespace

int ParameterFileDialog(ParameterDialog which) {
    const bool save = which == kSaveDialog;
    // Installed, the program's folder is no place for the user's files.
    char folder[1024];
    if (GetWritableFileDir(proj_dir, folder, sizeof folder) < 0) std::snprintf(folder, sizeof folder, "%s", proj_dir);
    const int result =
        FileSelectPopup(folder, kProposedName, kFilter,
                        save ? "VIVOZI-Series Parameter File" : "VIVOZI-Parameter-File",
                        save ? VAL_OK_BUTTON : VAL_LOAD_BUTTON, /*restrictDirectory*/ 0,
                        /*restrictExtension*/ 1, /*allowCancel*/ 1, /*allowMakeDirectory*/ 1, file_name,
                        sizeof file_name);
    if (result < 0)
        ReportFileFailure(save ? "File not saved" : "File not loaded",
                          result == kFileSelectPathTooLong ? "the path is longer than 259 characters"
                                                           : "the file dialog failed");
    return result;
}

void SendParaToFile() {
    GetPanelValues();
    CopyVarsToPP();
    unsigned int numbers[PNUM];
    for (int i = 0; i < PNUM; ++i) numbers[i] = pp[i];  // widened, no sign to extend
    const int result = ArrayToFile(file_name, numbers, PNUM, kParameterFieldWidth);
    // Success keeps "Transmit..." in the status box.
    if (result < 0) ReportFileFailure("File not saved", FileErrorText(result));
}

void ReadParaFromFile() {
    if (ParameterFileDialog(kLoadDialog) <= 0) return;
    unsigned int numbers[PNUM];
    const int result = FileToArray(file_name, numbers, PNUM);
    if (result < 0) {
        ReportFileFailure("File not loaded", FileErrorText(result));  // the set stays as it was
        return;
    }
    for (int i = 0; i < PNUM; ++i) pp[i] = static_cast<unsigned short>(numbers[i] & kParameterWordMax);
    CopyPPtoVars();
}

}  // namespace ravor
