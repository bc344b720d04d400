// The sensor's port at start and whenever the COM-port selector changes:
// open it, check the line and learn the sensor, each outcome in the status
// box.
#pragma once

namespace ravor {

void InitRS232(int port);

// The steps of InitRS232 after the port is open: the link check with its
// outcome in the status box (returns its result), and what the sensor
// tells of itself once it answered (the connect sequence; the status box
// ends with the firmware text or the text of the step that failed, in
// szStatus).
int ShowLinkCheck(int port);
void LearnSensor();
int CC_DropDCom(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

}  // namespace ravor
