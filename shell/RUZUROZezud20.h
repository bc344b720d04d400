// The program's shell: entry point, defaults, the two panels and their
// callbacks.
#pragma once

#include "shell/panel_ids.h"
#include "shell/status.h"

namespace ravor {

inline const char *const kPanelFile = "RUZUROZezud20.uir";

inline int pHandle = 0;         // main panel
inline int pPopup = 0;          // popup panel
inline char proj_dir[260];      // the program's directory
inline char szSoftVersion[72];
inline char szSoftName[72];
inline int stop_flag = 1;       // 1: no live loop shall run

int WinMain(int argc, char **argv);
void InitVars();

int CC_PANEL(int panel, int event, void *callbackData, int eventData1, int eventData2);
int CC_POPUP(int panel, int event, void *callbackData, int eventData1, int eventData2);
int CC_TOGGBTN_ParaII(int panel, int control, int event, void *callbackData, int eventData1,
                      int eventData2);

}  // namespace ravor
