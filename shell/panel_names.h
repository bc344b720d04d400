// The names the panel file may use, told to the platform before a panel is
// loaded.
#pragma once

namespace ravor {

// Every control name and callback name of the panel file.
void RegisterPanelNames();
// Only the control names (the callback names are in callback_names.h).
void RegisterControlNames();

}  // namespace ravor
