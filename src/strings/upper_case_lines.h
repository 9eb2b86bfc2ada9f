// Upper-casing the run of whole lines that the buffered rewrite moves at once, which may be
// thousands of bytes: with AVX2 where the processor has it.
#pragma once

#include <stdint.h>

#include "strings/upper_case.h"

namespace zentor {

#if defined(ZENTOR_AVX2)
// For 32 bytes or more; the source and the copy may not overlap.
void copyUpperCaseAvx2(uint8_t* to, const uint8_t* from, uint16_t count);
// What copyUpperCase does, 32 bytes at a time for 32 or more where the processor has AVX2.
void copyUpperCaseLines(uint8_t* to, const uint8_t* from, uint16_t count);
#else
inline void copyUpperCaseLines(uint8_t* to, const uint8_t* from, uint16_t count) { copyUpperCase(to, from, count); }
#endif

}  // namespace zentor
