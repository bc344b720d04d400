// Calibration on the popup panel: calibration mode in the sensor (command
// 12) and the two-point fit that maps pixels to micrometres.
#pragma once

namespace ravor {

inline unsigned short oldMode = 0;    // eMode when calibration mode was started
inline unsigned short flagstep1 = 0;  // reference object 1 taken
inline unsigned short flagstep2 = 0;  // reference object 2 taken
inline double slopeval = 0.0;         // fitted micrometres per pixel
inline double interval = 0.0;         // fitted micrometres at pixel 0
inline double pixel[2] = {241.0, 662.0};       // pixel values of the two objects
inline double umeter[2] = {7960.0, 21960.0};   // their sizes in micrometres

// Calibration mode: start, end (and close the popup), set the fitted line.
int CC_ActivateCalibration(int panel, int control, int event, void *callbackData, int eventData1,
                           int eventData2);
int CC_DiscardCalibration(int panel, int control, int event, void *callbackData, int eventData1,
                          int eventData2);
int CC_ButtonSaveCalValues(int panel, int control, int event, void *callbackData, int eventData1,
                           int eventData2);

// The two-point procedure and the pixel-range boxes.
int CC_CheckStep1(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int CC_CheckStep2(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int CC_ButtonAcceptObject1(int panel, int control, int event, void *callbackData, int eventData1,
                           int eventData2);
int CC_ButtonAcceptObject2(int panel, int control, int event, void *callbackData, int eventData1,
                           int eventData2);
int CC_ButtonDoFit(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int CC_NEDITPixBeg(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int CC_NEDITPixEnd(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// True when the line fits what the sensor's two words can hold: a slope of
// 0 up to below 512 micrometres per pixel, an intercept of -10000 to 55535
// micrometres, both finite.
bool LineFitsTheSensor(double slope, double intercept);

// Dims the six controls of the procedure, unchecks both steps and clears
// both flags: a new pass needs a new start.
void ResetProcedure();

}  // namespace ravor
