/*
 * Converts by value range: ASCII and 0xA0 to 0xFF keep their value both ways, while one table
 * serves 0x80 to 0x9F, indexed when reading and searched when writing.
 */
#include "platform/text_codec.h"

namespace {
// Windows-1252 differs from Latin-1 only in 0x80..0x9F; 0 marks the five
// undefined positions.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char EncodeOne(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
    // U+0080 to U+009F get here too and, as the table holds none of them, end as '?'.
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == u && u != 0) return static_cast<char>(0x80 + i);
    return '?';
}
}  // namespace

QString FromCp1252(const char *text) {
    QString out;
    if (!text) return out;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        if (*p >= 0x80 && *p < 0xA0) {
            const char16_t u = kHighControls[*p - 0x80];
            // An undefined byte such as 0x81 does not survive a round trip: U+FFFD is written back
            // as '?'.
            out.append(QChar(u ? u : char16_t(0xFFFD)));
        } else {
            out.append(QChar(char16_t(*p)));
        }
    }
    return out;
}

void ToCp1252(const QString &text, char *out, std::size_t size) {
    if (!out || size == 0) return;
    std::size_t n = 0;
    for (QChar c : text) {
        // Leaves room for the terminator: size 4 takes at most three characters.
        if (n + 1 >= size) break;
        out[n++] = EncodeOne(c);
    }
    out[n] = '\0';
}
