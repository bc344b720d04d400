// The sensor's parameter set on the panel: the controls that show it, its
// transfer to and from the sensor's RAM and EEPROM or a parameter file, and
// teach, tolerance and analog-output reset.
#pragma once

#include "panels/target.h"

namespace ravor {

inline char file_name[260];  // path chosen in the last parameter-file dialog

// Controls into the parameter variables (nothing checked, nothing drawn).
void GetPanelValues();
// Range checks, the variables into the controls, and the decorations that
// depend on them (edge-limit cursors, CCD line, tolerance band, video curve).
void SetPanelValues();

// Reads the set from RAM or EEPROM (for DATFILE the caller has read the
// file), then shows it and szStatus.
void PushGET(int where);

// The parameter file: the panel's set into file_name; the load dialog and
// the chosen file into the parameter variables. A file that cannot be
// written or read says why in the status box; the set is then unchanged.
void SendParaToFile();
void ReadParaFromFile();

// Opens the save or the load dialog into file_name: > 0 when a file was
// chosen, 0 when cancelled, < 0 when the dialog failed (said in the status
// box).
enum ParameterDialog { kSaveDialog, kLoadDialog };
int ParameterFileDialog(ParameterDialog which);

int CC_BTNGet(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int CC_BTNSend(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int CC_RBTRam(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int CC_RBTEeprom(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int CC_RBTFile(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int CC_ButtonTeach(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int CC_ButtonReset(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int CC_NEDITTeach(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int CC_NEDITTolerance(int panel, int control, int event, void *callbackData, int eventData1,
                      int eventData2);

}  // namespace ravor
