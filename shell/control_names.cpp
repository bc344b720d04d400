/*
 * Holds the table that links each control name of the panel file to its panel resource and its
 * integer id, and hands it to the platform once. The names have to be registered before a panel is
 * loaded, because the panel file refers to controls by name while the program uses the ids.
 * Registration stands apart from that of the callbacks, so code that binds callbacks of its own
 * can still use the same control names.
 */
#include "shell/panel_names.h"

#include "panels/panel_ids.h"
#include "platform/registry.h"

#include <iterator>

namespace ravor {

namespace {
// The # operator takes the identifier as spelled, while the third field takes its value:
// PANEL_STATUS gives the text "PANEL_STATUS" and the id behind it. Renaming an id constant
// therefore also changes the name looked for in the panel file.
#define RAVOR_CONTROL(resource, name) {#name, resource, name}
// PANEL_ names go with the main panel's resource and POPUP_ names with the popup's; a new row must
// keep this pairing, as the compiler does not check it. A misspelt constant fails to compile, but
// a forgotten row does not show up until run time.
const ControlBinding kControls[] = {
    RAVOR_CONTROL(kMainPanelResource, PANEL_STATUS),
    RAVOR_CONTROL(kMainPanelResource, PANEL_DropDCom),
    RAVOR_CONTROL(kMainPanelResource, PANEL_TOGGBTN_ParaII),
    RAVOR_CONTROL(kMainPanelResource, PANEL_BANNER),
    RAVOR_CONTROL(kMainPanelResource, PANEL_LOGO),
    RAVOR_CONTROL(kMainPanelResource, PANEL_RBTRam),
    RAVOR_CONTROL(kMainPanelResource, PANEL_RBTEeprom),
    RAVOR_CONTROL(kMainPanelResource, PANEL_RBTFile),
    RAVOR_CONTROL(kMainPanelResource, PANEL_BTNGet),
    RAVOR_CONTROL(kMainPanelResource, PANEL_BTNSend),
    RAVOR_CONTROL(kMainPanelResource, PANEL_ButtonTeach),
    RAVOR_CONTROL(kMainPanelResource, PANEL_ButtonReset),
    RAVOR_CONTROL(kMainPanelResource, PANEL_NUMPower),
    RAVOR_CONTROL(kMainPanelResource, PANEL_NUMRs232Mode),
    RAVOR_CONTROL(kMainPanelResource, PANEL_NUMAnaMode),
    RAVOR_CONTROL(kMainPanelResource, PANEL_NUMPolarity),
    RAVOR_CONTROL(kMainPanelResource, PANEL_NUMEvalMode),
    RAVOR_CONTROL(kMainPanelResource, PANEL_NUMEvalHardware),
    RAVOR_CONTROL(kMainPanelResource, PANEL_NUMVideoThreshold),
    RAVOR_CONTROL(kMainPanelResource, PANEL_NEDITTeach),
    RAVOR_CONTROL(kMainPanelResource, PANEL_NEDITTolerance),
    RAVOR_CONTROL(kMainPanelResource, PANEL_NEDITEdgeLeft),
    RAVOR_CONTROL(kMainPanelResource, PANEL_NEDITEdgeRight),
    RAVOR_CONTROL(kMainPanelResource, PANEL_AnaOutput),
    RAVOR_CONTROL(kMainPanelResource, PANEL_BTNRun),
    RAVOR_CONTROL(kMainPanelResource, PANEL_BTNStop),
    RAVOR_CONTROL(kMainPanelResource, PANEL_BTNVideo),
    RAVOR_CONTROL(kMainPanelResource, PANEL_NUMMvalue),
    RAVOR_CONTROL(kMainPanelResource, PANEL_NUMMvalue2),
    RAVOR_CONTROL(kMainPanelResource, PANEL_NUMumValue),
    RAVOR_CONTROL(kMainPanelResource, PANEL_NUMSetpoint),
    RAVOR_CONTROL(kMainPanelResource, PANEL_NUMTolerance),
    RAVOR_CONTROL(kMainPanelResource, PANEL_NUMAnaMin),
    RAVOR_CONTROL(kMainPanelResource, PANEL_NUMAnaMax),
    RAVOR_CONTROL(kMainPanelResource, PANEL_NUMLedge),
    RAVOR_CONTROL(kMainPanelResource, PANEL_NUMRedge),
    RAVOR_CONTROL(kMainPanelResource, PANEL_BARGRAPH),
    RAVOR_CONTROL(kMainPanelResource, PANEL_STRIPCHART),
    RAVOR_CONTROL(kMainPanelResource, PANEL_TOGGBTN_Zoom),
    RAVOR_CONTROL(kMainPanelResource, PANEL_VIDEOGRAPH),
    RAVOR_CONTROL(kMainPanelResource, PANEL_TOGGBTN_Record),
    RAVOR_CONTROL(kMainPanelResource, PANEL_RecordCount),
    RAVOR_CONTROL(kPopupPanelResource, POPUP_HWTEXT),
    RAVOR_CONTROL(kPopupPanelResource, POPUP_NUMGain),
    RAVOR_CONTROL(kPopupPanelResource, POPUP_NUMSlope),
    RAVOR_CONTROL(kPopupPanelResource, POPUP_NUMIntersect),
    RAVOR_CONTROL(kPopupPanelResource, POPUP_NEDITPixBeg),
    RAVOR_CONTROL(kPopupPanelResource, POPUP_NEDITPixEnd),
    RAVOR_CONTROL(kPopupPanelResource, POPUP_ActivateCalibration),
    RAVOR_CONTROL(kPopupPanelResource, POPUP_DiscardCalibration),
    RAVOR_CONTROL(kPopupPanelResource, POPUP_ButtonSaveCalValues),
    RAVOR_CONTROL(kPopupPanelResource, POPUP_CheckStep1),
    RAVOR_CONTROL(kPopupPanelResource, POPUP_CheckStep2),
    RAVOR_CONTROL(kPopupPanelResource, POPUP_ButtonAcceptObject1),
    RAVOR_CONTROL(kPopupPanelResource, POPUP_ButtonAcceptObject2),
    RAVOR_CONTROL(kPopupPanelResource, POPUP_ButtonDoFit),
    RAVOR_CONTROL(kPopupPanelResource, POPUP_NUMObj1Size),
    RAVOR_CONTROL(kPopupPanelResource, POPUP_NUMObj2Size),
    RAVOR_CONTROL(kPopupPanelResource, POPUP_NUMObj1Pixel),
    RAVOR_CONTROL(kPopupPanelResource, POPUP_NUMObj2Pixel),
    RAVOR_CONTROL(kPopupPanelResource, POPUP_NUMFitSlope),
    RAVOR_CONTROL(kPopupPanelResource, POPUP_NUMFitIntercept),
};
#undef RAVOR_CONTROL
}  // namespace

void RegisterControlNames() {
    // The flag makes repeated calls harmless, whether they come directly or through
    // RegisterPanelNames. It has no lock, so the first call must not be made from two threads at
    // once.
    static bool done = false;
    if (done) return;
    done = true;
    // The count comes from the array itself, so a new row needs no other change.
    RegisterControls(kControls, std::size(kControls));
}

}  // namespace ravor
