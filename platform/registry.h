// The program tells the platform the names its panel file may use: every
// control (name, panel resource, id) and every callback. LoadPanel refuses a
// panel file that names anything else, or that leaves out a control the
// program registered for that panel.
#pragma once

#include "platform/userint.h"

#include <cstddef>

struct ControlBinding {
    const char *name;
    int resource;  // panel resource number in the panel file
    int id;        // the constant the program uses
};

struct CallbackBinding {
    const char *name;
    CtrlCallbackPtr control;  // exactly one of the two is set
    PanelCallbackPtr panel;
};

void RegisterControls(const ControlBinding *bindings, std::size_t count);
void RegisterCallbacks(const CallbackBinding *bindings, std::size_t count);
