// A key combination that works anywhere in a panel's window.
#pragma once

#include <functional>

// Runs action when keys (as Qt writes them, "Ctrl+H") are pressed while the
// panel's window is active. Returns 0, UIE_BadPanel for an unknown panel or
// UIE_BadValue for keys that name no key.
int SetPanelShortcut(int panel, const char *keys, std::function<void()> action);
