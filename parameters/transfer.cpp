// Reading and writing the parameter set: Get and Send for the sensor's RAM,
// its EEPROM or a parameter file, and the three target radio buttons.
#include "link/com232.h"
#include "parameters/parameters.h"
#include "platform/userint.h"
#include "panels/panel_ids.h"
#include "panels/status_box.h"

namespace ravor {

void PushGET(int where) {
    if (where != DATFILE) {
        // Refused while another request waits: a double click, or Get
        // during Teach, would take the other's answer.
        switch (ReadParameterSet(where == EEPROM ? SetStore::kEeprom : SetStore::kRam, ShowStatusText).exchange) {
            case kAnswered:
                CopyPPtoVars();
                SetStatus("Parameter-frame received! - Line Ok!");
                break;
            case kTimedOut:
                SetStatus("Timeout-RS-232...");  // the panel returns to the variables' values
                break;
            default:
                return;  // refused, or superseded: a port change took the line and shows its own outcome
        }
    }
    SetPanelValues();
    ShowStatus();
}

int CC_BTNGet(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    if (target == DATFILE) {
        // No exchange, but the answer a request waits for would overwrite
        // what the file gave.
        if (ExchangeWaiting()) return 0;
        ReadParaFromFile();
    }
    PushGET(target);
    return 0;
}

// Writes and awaits nothing, so it may run during a run or inside a wait.
int CC_BTNSend(int, int, int event, void *, int, int) {
    if (event != EVENT_LEFT_CLICK) return 0;
    ShowStatusText("Transmit...");
    if (target == DATFILE) {
        if (ParameterFileDialog(kSaveDialog) > 0) SendParaToFile();
        return 0;  // a cancelled dialog leaves "Transmit..."
    }
    GetPanelValues();
    unsigned short words[PNUM];
    for (int word = 0; word < PNUM; ++word) words[word] = ParameterVariable(word);
    WriteParameterSet(target == EEPROM ? SetStore::kEeprom : SetStore::kRam, words);
    if (nBytesW == protocol::kFrameBytes) ShowStatusText("Line Ok!");
    return 0;
}

namespace {
// Exactly one radio button stays on: switching one on turns the others off,
// switching the EEPROM or file button off falls back to RAM, and the RAM
// button cannot be switched off.
void ChooseTarget(int panel, int control, int chosen) {
    int on = 0;
    GetCtrlVal(panel, control, &on);
    if (on) {
        SelectTarget(chosen);
    } else {
        target = RAM;
        SetCtrlVal(pHandle, PANEL_RBTRam, 1);
    }
}
}  // namespace

int CC_RBTRam(int panel, int control, int event, void *, int, int) {
    if (event == EVENT_VAL_CHANGED) ChooseTarget(panel, control, RAM);
    return 0;
}

int CC_RBTEeprom(int panel, int control, int event, void *, int, int) {
    if (event == EVENT_VAL_CHANGED) ChooseTarget(panel, control, EEPROM);
    return 0;
}

int CC_RBTFile(int panel, int control, int event, void *, int, int) {
    if (event == EVENT_VAL_CHANGED) ChooseTarget(panel, control, DATFILE);
    return 0;
}

}  // namespace ravor
