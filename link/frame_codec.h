// The 36-byte frame of the sensor link as pure functions over byte buffers.
// Shared by the program's frame layer and by the simulated sensor, so that
// both sides of the wire are built from one definition.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/protocol.h"

namespace frame {

// Word i of a byte block, most significant byte first; bytes taken unsigned.
inline std::uint16_t GetWord(const unsigned char *bytes, int index) {
    return static_cast<std::uint16_t>((bytes[2 * index] << 8) | bytes[2 * index + 1]);
}

inline void PutWord(unsigned char *bytes, int index, std::uint16_t value) {
    bytes[2 * index] = static_cast<unsigned char>(value >> 8);
    bytes[2 * index + 1] = static_cast<unsigned char>(value & 0xFF);
}

// Builds a whole frame into out[0..35].
inline void Encode(unsigned char *out, std::uint16_t sync, std::uint16_t command,
                   const std::uint16_t *words) {
    PutWord(out, 0, sync);
    PutWord(out, 1, command);
    for (int i = 0; i < protocol::kDataWords; ++i) PutWord(out + 4, i, words[i]);
}

inline std::uint16_t SyncOf(const unsigned char *frame) { return GetWord(frame, 0); }
inline std::uint16_t CommandOf(const unsigned char *frame) { return GetWord(frame, 1); }

// Offset of the first sync word `sync` among the first n bytes, or -1.
inline int FindSync(const unsigned char *bytes, int n, std::uint16_t sync) {
    const unsigned char hi = static_cast<unsigned char>(sync >> 8), lo = static_cast<unsigned char>(sync & 0xFF);
    for (int i = 0; i + 1 < n; ++i)
        if (bytes[i] == hi && bytes[i + 1] == lo) return i;
    return -1;
}

// How many of the first n bytes come before the first sync word `sync`: all
// of them when there is none, but for a last byte that may begin one whose
// second byte is still on its way.
inline int BytesBeforeSync(const unsigned char *bytes, int n, std::uint16_t sync) {
    const int at = FindSync(bytes, n, sync);
    if (at >= 0) return at;
    return n > 0 && bytes[n - 1] == (sync >> 8) ? n - 1 : n;
}

// What the receive side does with the n bytes waiting (n as peeked): drop
// the first `drop` of them, and then take the 36 bytes that follow as an
// answer frame when `take`, else wait for more. An answer frame begins with
// the sensor's sync word 00 AA; bytes before it are leftovers (the tail of
// an earlier answer, a stray byte on the line). 36 bytes without any sync
// word are taken as they are, so that an echo with a wrong sync word is
// still reported as such.
struct AnswerStep {
    int drop = 0;
    bool take = false;
};

inline AnswerStep NextAnswerStep(const unsigned char *waiting, int n) {
    if (n < protocol::kFrameBytes) return {};
    const int at = FindSync(waiting, n, protocol::kAnswerSync);
    if (at > 0) return {at, n - at >= protocol::kFrameBytes};
    return {0, true};
}

// Decodes count data words (bytes 4 onwards); a count of 0 or less decodes
// nothing, a count above 16 is cut to 16 so that nothing is read past a frame.
inline void DecodeWords(const unsigned char *frame, std::uint16_t *words, int count) {
    if (count > protocol::kDataWords) count = protocol::kDataWords;
    for (int i = 0; i < count; ++i) words[i] = GetWord(frame + 4, i);
}

}  // namespace frame
