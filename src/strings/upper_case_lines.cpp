// The choice of the form of copyUpperCaseLines, made once, by what the processor has.
#include "strings/upper_case_lines.h"

#if defined(ZENTOR_AVX2)

namespace zentor {

void copyUpperCaseLines(uint8_t* to, const uint8_t* from, uint16_t count) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && count >= 32)
        copyUpperCaseAvx2(to, from, count);
    else
        copyUpperCase(to, from, count);
}

}  // namespace zentor

#endif
