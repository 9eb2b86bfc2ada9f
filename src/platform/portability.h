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

}  // namespace zentor
