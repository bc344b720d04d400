// The brand banner at the top of the main panel: its colour, the logo
// picture and the info texts (company, telephone, web address, software
// name and version).
#pragma once

namespace ravor {

constexpr int kBrandCode = 2;  // the one brand this program shows

// Draws the brand row of `code` (0 to 4 and 6); other codes, and 5, change
// nothing. Each call creates its info texts anew.
void ShowLogo(int code);

// Creates one info text on the main panel: application font, colours
// (0xRRGGBB), point size, position (left, top).
void ShowInfoText(int background, int color, const char *text, int left, int top, int pointSize);

}  // namespace ravor
