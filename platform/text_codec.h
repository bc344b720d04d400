// The program's texts are 8-bit Windows-1252 strings ("µm" carries the byte
// 0xB5); the widgets speak Unicode. These two functions are the only bridge.
#pragma once

#include <QString>
#include <cstddef>

QString FromCp1252(const char *text);

// Writes text as Windows-1252 into out (zero-terminated, cut to size);
// characters the code page lacks become '?'.
void ToCp1252(const QString &text, char *out, std::size_t size);
