// The bytes that end or change a line of a text file, and finding the next of them in a buffer.
#pragma once

#include <stdint.h>

#include "platform/portability.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zentor {

enum TextByte : uint8_t { kNul = 0x00, kLf = 0x0A, kCr = 0x0D, kCtrlZ = 0x1A };
constexpr uint16_t kPieceSize = 255;  // lines are gathered in pieces of this size

inline bool isLineByte(uint8_t c) { return c == kNul || c == kLf || c == kCr || c == kCtrlZ; }

// The index of the first line byte among the count bytes, or the count when there is none.
// Sixteen bytes at a time where the processor has SSE2 (every x86-64), one at a time elsewhere.
ZENTOR_OUT_OF_LINE_ON_DOS uint16_t findLineByte(const uint8_t* bytes, uint16_t count) {
    const uint8_t* at = bytes;
    const uint8_t* const end = bytes + count;
#if defined(__SSE2__)
    // Every line byte is below 20h: those are the candidates, few in text, each then looked at.
    const __m128i control = _mm_set1_epi8(0x1F);
    for (; end - at >= 16; at += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        unsigned candidates = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, control), v)));
        for (; candidates; candidates &= candidates - 1) {
            const uint8_t* candidate = at + __builtin_ctz(candidates);
            if (isLineByte(*candidate)) return static_cast<uint16_t>(candidate - bytes);
        }
    }
#endif
    while (at < end && !isLineByte(*at)) ++at;
    return static_cast<uint16_t>(at - bytes);
}

}  // namespace zentor
