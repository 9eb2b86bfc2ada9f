// The one case rule of the program: the letters a to z made A to Z, every other byte as it is.
#pragma once

#include <stdint.h>

#include "platform/portability.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zentor {

inline uint8_t upperCaseByte(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 0x20) : c; }

#if defined(__SSE2__)
inline void upperCase16(uint8_t* to, const uint8_t* from) {
    // Signed comparisons: bytes from 0x80 up are negative, so never taken for letters.
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('z' + 1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_sub_epi8(v, _mm_and_si128(letter, _mm_set1_epi8(0x20))));
}

inline void upperCase8(uint8_t* to, const uint8_t* from) {
    uint64_t w;
    __builtin_memcpy(&w, from, 8);
    // In each byte: bit 7 of the low seven bits plus an offset tells >= 'a' and > 'z', with no
    // carry into the next byte; bytes with bit 7 set are no letters.
    uint64_t low = w & 0x7F7F7F7F7F7F7F7Full;
    uint64_t letters = (low + 0x1F1F1F1F1F1F1F1Full) & ~(low + 0x0505050505050505ull) & ~w & 0x8080808080808080ull;
    w ^= letters >> 2;
    __builtin_memcpy(to, &w, 8);
}
#endif

// Copies count bytes with the letters a to z made A to Z, and every other byte as it is. With
// SSE2, sixteen bytes at a time, the last sixteen taken again where the count is no multiple
// (upper-casing twice changes nothing), and eight at a time in a word below that.
ZENTOR_OUT_OF_LINE_ON_DOS void copyUpperCase(uint8_t* to, const uint8_t* from, uint16_t count) {
#if defined(__SSE2__)
    if (count >= 16) {
        const uint8_t* const last = from + count - 16;
        for (; from < last; from += 16, to += 16) upperCase16(to, from);
        upperCase16(to - (from - last), last);
        return;
    }
    if (count >= 8) {
        upperCase8(to, from);
        upperCase8(to + count - 8, from + count - 8);
        return;
    }
#endif
    for (uint16_t i = 0; i < count; ++i) to[i] = upperCaseByte(from[i]);
}

}  // namespace zentor
