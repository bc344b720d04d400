/*
 * Ties the callback names a panel file may use to the program's functions. The two name lists
 * expand into one table, registered after the control names on the first call; later calls do
 * nothing.
 */
#include "shell/panel_names.h"

#include "calibration/popup.h"
#include "live/gui.h"
#include "live/record.h"
#include "panels/panel_ids.h"
#include "parameters/parameters.h"
#include "platform/registry.h"
#include "shell/RUZUROZezud20.h"
#include "shell/callback_names.h"
#include "shell/sensor_port.h"

#include <iterator>

namespace ravor {

namespace {
// CC_POPUP becomes {"CC_POPUP", nullptr, CC_POPUP}; the pointer for the other kind of callback
// stays null.
#define RAVOR_PANEL_CALLBACK(name) {#name, nullptr, name},
#define RAVOR_CTRL_CALLBACK(name) {#name, name, nullptr},
const CallbackBinding kCallbacks[] = {RAVOR_PANEL_CALLBACKS(RAVOR_PANEL_CALLBACK)
                                          RAVOR_CONTROL_CALLBACKS(RAVOR_CTRL_CALLBACK)};
#undef RAVOR_CTRL_CALLBACK
#undef RAVOR_PANEL_CALLBACK
}  // namespace

void RegisterPanelNames() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterControlNames();
    RegisterCallbacks(kCallbacks, std::size(kCallbacks));
}

}  // namespace ravor
