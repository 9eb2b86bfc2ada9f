// The few compiler facilities the core leans on, named once so that no core file spells them out.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Small functions on the path every line takes: inline where speed counts, but kept out of
// line in ZENTOR.COM, whose size counts more.
#if defined(ZENTOR_TARGET_DOS)
#define ZENTOR_LINE_PATH [[gnu::noinline]] inline
#else
#define ZENTOR_LINE_PATH inline
#endif

namespace zentor {

// The builtins become inline code or calls to memcpy and memmove, which every target provides.
// Where lines are copied by the million, short copies are made inline: two overlapping moves of
// the largest size that fits, from and to places that do not overlap each other.
inline void copyBytes(void* to, const void* from, size_t count) {
#if defined(__SSE2__)
    auto* t = static_cast<uint8_t*>(to);
    auto* f = static_cast<const uint8_t*>(from);
    if (count <= 32) {
        if (count >= 16) {
            __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f));
            __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + count - 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(t), head);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(t + count - 16), tail);
        } else if (count >= 8) {
            uint64_t head, tail;
            __builtin_memcpy(&head, f, 8);
            __builtin_memcpy(&tail, f + count - 8, 8);
            __builtin_memcpy(t, &head, 8);
            __builtin_memcpy(t + count - 8, &tail, 8);
        } else if (count >= 4) {
            uint32_t head, tail;
            __builtin_memcpy(&head, f, 4);
            __builtin_memcpy(&tail, f + count - 4, 4);
            __builtin_memcpy(t, &head, 4);
            __builtin_memcpy(t + count - 4, &tail, 4);
        } else if (count) {
            t[0] = f[0];
            t[count / 2] = f[count / 2];
            t[count - 1] = f[count - 1];
        }
        return;
    }
#endif
    __builtin_memcpy(to, from, count);
}
inline void moveBytes(void* to, const void* from, size_t count) { __builtin_memmove(to, from, count); }
inline bool sameBytes(const void* a, const void* b, size_t count) { return __builtin_memcmp(a, b, count) == 0; }

[[noreturn]] inline void unreachable() { __builtin_unreachable(); }

// One turn of a busy wait, which the compiler may not optimise away.
inline void spinOnce() { __asm__ volatile(""); }

// The bytes that end or change a line of a text file: NUL, LF, CR and Ctrl-Z.
inline bool isLineByte(uint8_t c) { return c == 0x00 || c == 0x0A || c == 0x0D || c == 0x1A; }

// The index of the first line byte among the count bytes, or the count when there is none.
// Sixteen bytes at a time where the processor has SSE2 (every x86-64), one at a time elsewhere.
ZENTOR_LINE_PATH uint16_t findLineByte(const uint8_t* bytes, uint16_t count) {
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

// Copies count bytes with the letters a to z made A to Z, and every other byte as it is. With
// SSE2, sixteen bytes at a time, the last sixteen taken again where the count is no multiple
// (upper-casing twice changes nothing), and eight at a time in a word below that.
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

ZENTOR_LINE_PATH void copyUpperCase(uint8_t* to, const uint8_t* from, uint16_t count) {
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

// A function whose return address must be its caller's call site keeps its own frame on DOS,
// where the failure location is that address; elsewhere it may be inlined.
#if defined(ZENTOR_TARGET_DOS)
#define ZENTOR_OWN_FRAME [[gnu::noinline, gnu::noclone]]
#else
#define ZENTOR_OWN_FRAME inline
#endif

// The failure location of a call, taken inside a function that is never inlined. On DOS it is
// the real return point: the segment the program was loaded at and the offset after the call.
// Elsewhere each call site has a fixed location, so that a report reads the same in every build.
#if defined(ZENTOR_TARGET_DOS)
namespace zentor {
inline uint16_t loadSegment() {
    uint16_t segment;
    __asm__ volatile("mov %%cs, %0" : "=r"(segment));
    return segment;
}
}  // namespace zentor
#define ZENTOR_CALLER_SEGMENT(fixedSegment) (::zentor::loadSegment())
#define ZENTOR_CALLER_OFFSET(site) (static_cast<uint16_t>(reinterpret_cast<uintptr_t>(__builtin_return_address(0))))
#else
#define ZENTOR_CALLER_SEGMENT(fixedSegment) (fixedSegment)
#define ZENTOR_CALLER_OFFSET(site) (site)
#endif
