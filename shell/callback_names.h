// Every callback name the panel file may use, each once: the program binds
// them to its functions (bindings.cpp); anything else that reads panel files
// the way the program does can bind them to its own.
#pragma once

#define RAVOR_PANEL_CALLBACKS(X) \
    X(CC_PANEL) \
    X(CC_POPUP)

#define RAVOR_CONTROL_CALLBACKS(X) \
    X(CC_TOGGBTN_ParaII) \
    X(CC_DropDCom) \
    X(CC_BTNRun) \
    X(CC_BTNStop) \
    X(CC_NUMVideoThreshold) \
    X(CC_RBTRam) \
    X(CC_RBTEeprom) \
    X(CC_RBTFile) \
    X(CC_BTNGet) \
    X(CC_BTNSend) \
    X(CC_ButtonTeach) \
    X(CC_ButtonReset) \
    X(CC_NEDITTeach) \
    X(CC_NEDITTolerance) \
    X(CC_BTNVideo) \
    X(CC_TOGGBTN_Record) \
    X(CC_NEDITEdgeLeft) \
    X(CC_NEDITEdgeRight) \
    X(CC_ActivateCalibration) \
    X(CC_DiscardCalibration) \
    X(CC_ButtonSaveCalValues) \
    X(CC_CheckStep1) \
    X(CC_CheckStep2) \
    X(CC_ButtonAcceptObject1) \
    X(CC_ButtonAcceptObject2) \
    X(CC_ButtonDoFit) \
    X(CC_NEDITPixBeg) \
    X(CC_NEDITPixEnd)
