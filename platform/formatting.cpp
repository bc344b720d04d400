#include "platform/formatting.h"

#include <charconv>
#include <cstring>

namespace {
// Takes `text` at *at, if it stands there.
bool Literal(const char *&at, const char *text) {
    const std::size_t n = std::strlen(text);
    if (std::strncmp(at, text, n) != 0) return false;
    at += n;
    return true;
}

// Takes a count of decimal digits only, no sign or space, that fits an int
// (sscanf's %d would wrap a longer one: undefined behaviour).
bool Count(const char *&at, int *value) {
    const char *end = at + std::strspn(at, "0123456789");
    const auto [stop, error] = std::from_chars(at, end, *value);
    if (error != std::errc() || stop != end) return false;
    at = end;
    return true;
}

// Parses "%<n>c<%<m>i" exactly; false for anything else.
bool ParseCharsFromIntegers(const char *format, int *chars, int *integers) {
    const char *at = format;
    return Literal(at, "%") && Count(at, chars) && Literal(at, "c<%") && Count(at, integers) && Literal(at, "i") &&
           *at == '\0';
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
