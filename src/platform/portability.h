// The few compiler facilities the core leans on, named once so that no core file spells them out.
#pragma once

#include <stddef.h>
#include <stdint.h>

// A small function on the path every line takes: inline on Linux, and out of line in ZENTOR.COM,
// where one copy of it takes less room than one at every call.
#if defined(ZENTOR_TARGET_DOS)
#define ZENTOR_OUT_OF_LINE_ON_DOS [[gnu::noinline]] inline
#else
#define ZENTOR_OUT_OF_LINE_ON_DOS inline
#endif

namespace zentor {

// The builtins become inline code or calls to memcpy, memmove and memset, which every target provides.
inline void copyBytes(void* to, const void* from, size_t count) { __builtin_memcpy(to, from, count); }
inline void moveBytes(void* to, const void* from, size_t count) { __builtin_memmove(to, from, count); }
inline void fillBytes(void* to, uint8_t value, size_t count) { __builtin_memset(to, value, count); }
inline bool sameBytes(const void* a, const void* b, size_t count) { return __builtin_memcmp(a, b, count) == 0; }

[[noreturn]] inline void unreachable() { __builtin_unreachable(); }

// One turn of a busy wait, which the compiler may not optimise away.
inline void spinOnce() { __asm__ volatile(""); }

}  // namespace zentor

// A function whose return address must be its caller's call site keeps its own frame on DOS,
// where the failure location is that address, and nothing about it is assumed by its callers;
// elsewhere it may be inlined.
#if defined(ZENTOR_TARGET_DOS)
#define ZENTOR_OWN_FRAME [[gnu::noipa]]
#else
#define ZENTOR_OWN_FRAME inline
#endif

namespace zentor {

// Where a failing operation was called from, as a report gives it.
struct FailureLocation {
    uint16_t segment = 0;
    uint16_t offset = 0;
};

#if defined(ZENTOR_TARGET_DOS)
inline uint16_t loadSegment() {
    uint16_t segment;
    __asm__ volatile("mov %%cs, %0" : "=r"(segment));
    return segment;
}
#endif

}  // namespace zentor

// The failure location of a call site, taken inside a function of its own frame. On DOS it is the
// real return point, the segment the program was loaded at and the offset after the call, and the
// site's number is not needed. Elsewhere it is segment 0000 and the site's number, so that a
// report reads the same in every build.
#if defined(ZENTOR_TARGET_DOS)
#define ZENTOR_CALL_SITE_LOCATION(site)                                             \
    ((void)(site), ::zentor::FailureLocation{::zentor::loadSegment(),             \
                                             static_cast<uint16_t>(reinterpret_cast<uintptr_t>(__builtin_return_address(0)))})
#else
#define ZENTOR_CALL_SITE_LOCATION(site) (::zentor::FailureLocation{0x0000, static_cast<uint16_t>(site)})
#endif
