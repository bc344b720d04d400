// Colours as the panel file and the program write them: 0xRRGGBB.
#pragma once

#include <QColor>

inline QColor Rgb(int color) { return QColor((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF); }
