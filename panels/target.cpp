/*
 * Sets the three radio buttons and then target from one chosen value.
 */
#include "panels/target.h"

#include "panels/panel_ids.h"
#include "platform/userint.h"

namespace ravor {

void SelectTarget(int chosen) {
    // Indexed by t - RAM, so the order must follow the constants' values.
    const int radios[] = {PANEL_RBTRam, PANEL_RBTEeprom, PANEL_RBTFile};  // RAM, EEPROM, DATFILE
    for (int t = RAM; t <= DATFILE; ++t) SetCtrlVal(pHandle, radios[t - RAM], t == chosen ? 1 : 0);
    target = chosen;
}

}  // namespace ravor
