// The program's shell: entry point, defaults, the two panels and their
// callbacks.
#pragma once

#include "panels/panel_ids.h"
#include "panels/program_dir.h"
#include "panels/status_box.h"
#include "shell/panel_names.h"

namespace ravor {

inline const char *const kPanelFile = "RUZUROZezud20.uir";

inline char szSoftVersion[72];
inline char szSoftName[72];

int WinMain(int argc, char **argv);
void InitVars();

int CC_PANEL(int panel, int event, void *callbackData, int eventData1, int eventData2);
int CC_POPUP(int panel, int event, void *callbackData, int eventData1, int eventData2);
int CC_TOGGBTN_ParaII(int panel, int control, int event, void *callbackData, int eventData1,
                      int eventData2);

}  // namespace ravor
