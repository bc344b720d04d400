// The title of a panel's window, as the panel file gave it or as the
// program set it since (UTF-8).
#pragma once

#include <string>

// Returns 0, or UIE_BadPanel for an unknown panel.
int SetPanelTitle(int panel, const std::string &title);
std::string PanelTitle(int panel);
