/*
 * Opens the sensor's port, checks the line and, only when the check returns 1, lets the connect
 * sequence learn the sensor, with the outcomes put in the status box. The selector callback closes
 * the old port and runs InitRS232 again for the chosen one.
 */
#include "shell/sensor_port.h"

#include "link/connect_sequence.h"
#include "link/request_exchange.h"
#include "link/serial_link.h"
#include "live/gui.h"
#include "panels/status_box.h"
#include "panels/target.h"
#include "parameters/parameters.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "shell/sensor_description.h"

namespace ravor {

namespace {
// Between the hardware description and the firmware text.
void ShowHardwareAndReadRamSet(const HardwareOutcome &hardware) {
    TakeHardwareOutcome(hardware);
    target = RAM;  // the radio buttons keep what they show
    PushGET(RAM);
}

void ShowConnectOutcome(const ConnectOutcome &connect) {
    if (connect.superseded) return;  // the port change shows its own
    ShowFirmwareOutcome(connect.firmware);
    SetStatusIf(connect.firmwareError);
}
}  // namespace

int ShowLinkCheck(int port) {
    const StepOutcome check = CheckComLine(port);
    SetStatusIf(check.status);
    ShowStatus();
    return check.result;
}

void LearnSensor() { ShowConnectOutcome(ConnectSequence(ShowHardwareAndReadRamSet, ShowStatusText)); }

void InitRS232(int port) {
    ret = OpenSensorPort(port);
    if (ret < 0) {
        SetStatus(OpenErrorText(ret));
    } else {
        ret = ShowLinkCheck(port);
        if (ret == 1) LearnSensor();
    }
    ShowStatus();
}

int CC_DropDCom(int panel, int control, int event, void *, int, int) {
    if (event != EVENT_COMMIT && event != EVENT_VAL_CHANGED) return 0;
    stop_flag = 1;  // a running live loop ends
    // Starts as the port in use, so that port is opened again if the read changes nothing.
    int chosen = com;
    GetCtrlVal(panel, control, &chosen);
    CloseCom(com);
    // Compared before com takes the new number, so it tells whether the same port was chosen
    // again.
    LineChanged(chosen == com);
    com = chosen;
    ShowStatusText("Init COM-Port ...");
    InitRS232(com);
    return 0;
}

}  // namespace ravor
