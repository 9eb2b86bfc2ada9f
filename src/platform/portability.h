// The few compiler facilities the core leans on, named once so that no core file spells them out.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace zentor {

// The builtins become inline code or calls to memcpy and memmove, which every target provides.
inline void copyBytes(void* to, const void* from, size_t count) { __builtin_memcpy(to, from, count); }
inline void moveBytes(void* to, const void* from, size_t count) { __builtin_memmove(to, from, count); }
inline bool sameBytes(const void* a, const void* b, size_t count) { return __builtin_memcmp(a, b, count) == 0; }

[[noreturn]] inline void unreachable() { __builtin_unreachable(); }

// One turn of a busy wait, which the compiler may not optimise away.
inline void spinOnce() { __asm__ volatile(""); }

}  // namespace zentor

// A function that keeps its own frame, so its return address is the caller's call site.
#if defined(__clang__)
#define ZENTOR_OWN_FRAME [[gnu::noinline]]
#else
#define ZENTOR_OWN_FRAME [[gnu::noinline, gnu::noclone]]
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
