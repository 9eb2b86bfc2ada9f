// Upper-casing a run of bytes that may be long, as the buffered pass moves whole lines: with AVX2
// where the processor has it.
#pragma once

#include <stdint.h>

#include "strings/upper_case.h"

namespace zentor {

#if defined(ZENTOR_AVX2)
// For 32 bytes or more; the source and the copy may not overlap.
void copyUpperCaseAvx2(uint8_t* to, const uint8_t* from, uint16_t count);
// copyUpperCase, with AVX2 where it pays and the processor has it.
void copyUpperCaseRun(uint8_t* to, const uint8_t* from, uint16_t count);
#else
inline void copyUpperCaseRun(uint8_t* to, const uint8_t* from, uint16_t count) { copyUpperCase(to, from, count); }
#endif

}  // namespace zentor
