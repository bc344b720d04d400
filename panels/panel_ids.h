// The two panels: their handles and the ids of their controls. Every folder
// that draws on a panel takes them from here; the panel file names each
// control by the name of its constant (shell/bindings.cpp binds them).
#pragma once

namespace ravor {

enum MainPanelControl {
    PANEL_STATUS = 1,
    PANEL_DropDCom,
    PANEL_TOGGBTN_ParaII,
    PANEL_BANNER,
    PANEL_LOGO,
    PANEL_RBTRam,
    PANEL_RBTEeprom,
    PANEL_RBTFile,
    PANEL_BTNGet,
    PANEL_BTNSend,
    PANEL_ButtonTeach,
    PANEL_ButtonReset,
    PANEL_NUMPower,
    PANEL_NUMRs232Mode,
    PANEL_NUMAnaMode,
    PANEL_NUMPolarity,
    PANEL_NUMEvalMode,
    PANEL_NUMEvalHardware,
    PANEL_NUMVideoThreshold,
    PANEL_NEDITTeach,
    PANEL_NEDITTolerance,
    PANEL_NEDITEdgeLeft,
    PANEL_NEDITEdgeRight,
    PANEL_AnaOutput,  // companion of the analog-output group: only dimmed and enabled
    PANEL_BTNRun,
    PANEL_BTNStop,
    PANEL_BTNVideo,
    PANEL_NUMMvalue,
    PANEL_NUMMvalue2,
    PANEL_NUMumValue,
    PANEL_NUMSetpoint,
    PANEL_NUMTolerance,
    PANEL_NUMAnaMin,
    PANEL_NUMAnaMax,
    PANEL_NUMLedge,
    PANEL_NUMRedge,
    PANEL_BARGRAPH,
    PANEL_STRIPCHART,
    PANEL_TOGGBTN_Zoom,
    PANEL_VIDEOGRAPH,
    PANEL_TOGGBTN_Record,
    PANEL_RecordCount,
};

enum PopupPanelControl {
    POPUP_HWTEXT = 1,
    POPUP_NUMGain,
    POPUP_NUMSlope,
    POPUP_NUMIntersect,
    POPUP_NEDITPixBeg,
    POPUP_NEDITPixEnd,
    POPUP_ActivateCalibration,
    POPUP_DiscardCalibration,
    POPUP_ButtonSaveCalValues,
    POPUP_CheckStep1,
    POPUP_CheckStep2,
    POPUP_ButtonAcceptObject1,
    POPUP_ButtonAcceptObject2,
    POPUP_ButtonDoFit,
    POPUP_NUMObj1Size,
    POPUP_NUMObj2Size,
    POPUP_NUMObj1Pixel,
    POPUP_NUMObj2Pixel,
    POPUP_NUMFitSlope,
    POPUP_NUMFitIntercept,
};

constexpr int kMainPanelResource = 1;
constexpr int kPopupPanelResource = 2;

inline int pHandle = 0;  // main panel
inline int pPopup = 0;   // popup panel

}  // namespace ravor
