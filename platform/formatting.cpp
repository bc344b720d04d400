#include "platform/formatting.h"

#include <cstdio>
#include <cstring>

namespace {
// Parses "%<n>c<%<m>i" exactly; false for anything else.
bool ParseCharsFromIntegers(const char *format, int *chars, int *integers) {
    int used = 0;
    if (std::sscanf(format, "%%%dc<%%%di%n", chars, integers, &used) != 2) return false;
    return format[used] == '\0' && *chars >= 0 && *integers >= 0;
}
}  // namespace

int Fmt(char *target, std::size_t targetSize, const char *format, const int *source) {
    int chars = 0, integers = 0;
    if (!target || !source || !format || targetSize == 0 || !ParseCharsFromIntegers(format, &chars, &integers))
        return -1;
    std::size_t n = 0;
    while (n + 1 < targetSize && static_cast<int>(n) < chars && static_cast<int>(n) < integers) {
        const char c = static_cast<char>(source[n] & 0xFF);
        if (c == '\0') break;
        target[n++] = c;
    }
    target[n] = '\0';
    return static_cast<int>(n);
}
