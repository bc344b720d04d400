// A context menu on a control: opened by a right click, by the keyboard's
// menu key or by Shift+F10. The control then also takes the keyboard focus
// by Tab, so that the keys can reach it; one that Tab did not reach before
// then takes the focus by Tab only (never by a click, so a click on it
// leaves the focus, and a box being edited, alone). A text box keeps its
// focus as it was, and its menu keeps its own items first.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ContextMenuItem {
    std::string text;             // Windows-1252; '&' marks the access key; "" is a separator
    std::function<void()> action;  // runs after the menu has closed
};

// Gives the control this menu, replacing any it had; no items removes it.
// Returns 0, or a negative UIE_ error for an unknown panel or control.
int SetCtrlContextMenu(int panel, int control, std::vector<ContextMenuItem> items);

// Adds items at the end of the control's menu, after a separator when it
// has items already; a control without a menu gets one. Returns as
// SetCtrlContextMenu does.
int AddCtrlContextMenuItems(int panel, int control, std::vector<ContextMenuItem> items);
