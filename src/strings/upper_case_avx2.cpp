// Upper-casing 32 bytes at a time, for processors with AVX2; this file alone is compiled for them,
// and is used only where the processor says it has AVX2. It must call no inline function of
// another file: compiled here, that function could be the one the linker keeps for every caller.
#include "strings/upper_case_lines.h"

#if defined(ZENTOR_AVX2) && defined(__AVX2__)

#include <immintrin.h>

namespace zentor {
namespace {

void upperCase32(uint8_t* to, const uint8_t* from) {
    // Signed comparisons: bytes from 0x80 up are negative, so never taken for letters.
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    __m256i letter = _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8('a' - 1)),
                                      _mm256_cmpgt_epi8(_mm256_set1_epi8('z' + 1), v));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                        _mm256_sub_epi8(v, _mm256_and_si256(letter, _mm256_set1_epi8(0x20))));
}

}  // namespace

void copyUpperCaseAvx2(uint8_t* to, const uint8_t* from, uint16_t count) {
    // The last 32 bytes are taken again where the count is no multiple: upper-casing twice
    // changes nothing.
    const uint8_t* const last = from + count - 32;
    for (; from < last; from += 32, to += 32) upperCase32(to, from);
    upperCase32(to - (from - last), last);
}

}  // namespace zentor

#endif
