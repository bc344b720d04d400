// The firmware answer of any board type, and the formatting it goes
// through on board type 0.
//
// Input: bytes 0-1 the board type (most significant first), bytes 2-73 the
// 72-byte answer (missing bytes are 0), byte 74 a target size and the rest
// a format text, for Fmt on its own.
#include "fuzz/fuzz_check.h"
#include "link/firmware_text.h"
#include "platform/formatting.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace {

using ravor::kFirmwareBytes;

std::size_t TextLength(const char (&text)[kFirmwareBytes]) {
    const std::size_t n = strnlen(text, sizeof text);
    FUZZ_CHECK(n < sizeof text);  // always zero-terminated
    for (std::size_t i = n; i < sizeof text; ++i) FUZZ_CHECK(text[i] == '\0');
    return n;
}

void CheckFirmwareText(const unsigned char *answer, unsigned short board) {
    char text[kFirmwareBytes];
    std::memset(text, 0x7F, sizeof text);
    ravor::DecodeFirmwareText(answer, board, text);
    const std::size_t n = TextLength(text);
    if (protocol::FirmwareInWords(board)) {
        // One character per word, its low byte; the first zero ends the text.
        FUZZ_CHECK(n <= kFirmwareBytes / 2);
        for (std::size_t i = 0; i < n; ++i) FUZZ_CHECK(text[i] == static_cast<char>(answer[2 * i + 1]));
        if (n < kFirmwareBytes / 2) FUZZ_CHECK(answer[2 * n + 1] == 0);
    } else {
        // The bytes themselves up to the first zero, at most 71 of them.
        FUZZ_CHECK(n == strnlen(reinterpret_cast<const char *>(answer), kFirmwareBytes - 1));
        FUZZ_CHECK(std::memcmp(text, answer, n) == 0);
    }
}

// The counts of a format written exactly "%<n>c<%<m>i" (digits only), or
// false. Counts beyond an int come back as INT64_MAX.
bool StrictCounts(const std::string &format, std::int64_t *chars, std::int64_t *integers) {
    std::size_t at = 0;
    auto number = [&](std::int64_t *out) {
        const std::size_t begin = at;
        std::int64_t v = 0;
        while (at < format.size() && format[at] >= '0' && format[at] <= '9') {
            if (v <= std::numeric_limits<int>::max()) v = v * 10 + (format[at] - '0');  // stays far below int64's end
            ++at;
        }
        *out = v > std::numeric_limits<int>::max() ? std::numeric_limits<std::int64_t>::max() : v;
        return at > begin;
    };
    auto literal = [&](const char *text) {
        const std::size_t n = std::strlen(text);
        if (format.compare(at, n, text) != 0) return false;
        at += n;
        return true;
    };
    return literal("%") && number(chars) && literal("c<%") && number(integers) && literal("i") &&
           at == format.size();
}

// Fmt with any format and target size over 128 integers: what it writes
// comes from the integers in order and stays inside the target.
void CheckFmt(const unsigned char *answer, std::size_t targetSize, const std::string &format) {
    int source[128];
    for (int i = 0; i < 128; ++i)  // every byte of an int in use: only the low one may count
        source[i] = static_cast<int>(answer[i % kFirmwareBytes] * 0x01010101u ^ (static_cast<unsigned>(i) << 8));
    // Exactly targetSize bytes, so that the sanitizer sees any write beyond.
    const std::unique_ptr<char[]> target(new char[targetSize]);
    std::memset(target.get(), 0x7F, targetSize);
    const int n = Fmt(target.get(), targetSize, format.c_str(), source);

    std::int64_t chars = 0, integers = 0;
    const bool strict = StrictCounts(format, &chars, &integers);
    if (n < 0) {
        FUZZ_CHECK(n == -1);
        for (std::size_t i = 0; i < targetSize; ++i) FUZZ_CHECK(target[i] == 0x7F);  // left as it was
        // A format written as documented, with counts that fit an int, is taken.
        if (strict && targetSize > 0) FUZZ_CHECK(chars == std::numeric_limits<std::int64_t>::max() ||
                                                 integers == std::numeric_limits<std::int64_t>::max());
        return;
    }
    FUZZ_CHECK(static_cast<std::size_t>(n) < targetSize && target[n] == '\0');
    for (int i = 0; i < n; ++i) {
        FUZZ_CHECK(target[i] == static_cast<char>(source[i] & 0xFF));
        FUZZ_CHECK(target[i] != '\0');
    }
    if (strict) {
        // Counts beyond an int are no format of this kind.
        FUZZ_CHECK(chars != std::numeric_limits<std::int64_t>::max());
        FUZZ_CHECK(integers != std::numeric_limits<std::int64_t>::max());
        // It stops at the first of: n characters, m integers, a full target, a zero character.
        std::int64_t expected = std::min({chars, integers, static_cast<std::int64_t>(targetSize) - 1});
        for (std::int64_t i = 0; i < expected; ++i)
            if ((source[i] & 0xFF) == 0) expected = i;
        FUZZ_CHECK(n == expected);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const unsigned short board = static_cast<unsigned short>((size > 0 ? data[0] << 8 : 0) | (size > 1 ? data[1] : 0));
    // Exactly 72 bytes on the heap, so that the sanitizer sees any read beyond.
    const std::unique_ptr<unsigned char[]> answer(new unsigned char[kFirmwareBytes]());
    if (size > 2) std::memcpy(answer.get(), data + 2, std::min<std::size_t>(size - 2, kFirmwareBytes));

    CheckFirmwareText(answer.get(), board);
    // The same answer as the other kind of board sends it.
    CheckFirmwareText(answer.get(), protocol::FirmwareInWords(board) ? 100 : 0);

    const std::size_t formatAt = 2 + kFirmwareBytes + 1;
    if (size > formatAt) {
        const std::size_t targetSize = data[formatAt - 1] % 130;  // at most 129: never more than 128 integers read
        const char *text = reinterpret_cast<const char *>(data + formatAt);
        CheckFmt(answer.get(), targetSize, std::string(text, strnlen(text, size - formatAt)));
    } else {
        CheckFmt(answer.get(), kFirmwareBytes, "%72c<%36i");
    }
    return 0;
}
