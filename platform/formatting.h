// Text formatting under the name the program uses. Only the form the program
// needs is offered: integers into characters.
#pragma once

#include <cstddef>

// Fmt with the format "%<n>c<%<m>i", n and m in decimal digits only, each
// within an int: m integers from source become characters, one each, its
// low 8 bits (a character code per integer), into target as a
// zero-terminated text. The text ends at the first zero
// character, after m characters, after n characters, or when the target is
// full (at most targetSize - 1 characters), whichever comes first. Returns
// the number of characters written, or -1 for any other format, a null
// target or source, or a targetSize of 0 (then target is left as it was).
int Fmt(char *target, std::size_t targetSize, const char *format, const int *source);
