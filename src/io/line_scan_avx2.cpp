// The test of the line scan 32 bytes at a time, for processors with AVX2; this file alone is
// compiled for them, and is used only where the processor says it has AVX2. It must call no
// inline function of another file: compiled here, that function could be the one the linker keeps
// for every caller, AVX2 and all.
#include "io/line_bytes.h"
#include "io/line_scan_words.h"

#if defined(ZENTOR_AVX2) && defined(__AVX2__)

#include <immintrin.h>

namespace zentor {
namespace {

struct TestWordAvx2 {
    __m256i nul, lf, cr, ctrlZ, caseBit, letter;

    WordBits operator()(const uint8_t* bytes) const {
        WordBits bits{0, 0, 0};
#pragma GCC unroll 2
        for (unsigned half = 0; half < 2; ++half) {
            const uint8_t* at = bytes + half * 32;
            __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
            __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
            __m256i crHere = _mm256_cmpeq_epi8(here, cr);
            __m256i wrong = _mm256_or_si256(_mm256_xor_si256(crHere, _mm256_cmpeq_epi8(next, lf)),
                                            _mm256_or_si256(_mm256_cmpeq_epi8(here, nul), _mm256_cmpeq_epi8(here, ctrlZ)));
            __m256i marked = _mm256_cmpeq_epi8(_mm256_or_si256(here, caseBit), letter);
            unsigned shift = half * 32;
            bits.crs |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(crHere))} << shift;
            bits.letters |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(marked))} << shift;
            bits.wrong |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(wrong))} << shift;
        }
        return bits;
    }
};

}  // namespace

WordsScanned scanWordsAvx2(const uint8_t* buffer, uint16_t from, uint16_t count, uint8_t markedLetter, LineScan& scan) {
    const TestWordAvx2 test{_mm256_setzero_si256(),   _mm256_set1_epi8(kLf),   _mm256_set1_epi8(kCr),
                            _mm256_set1_epi8(kCtrlZ), _mm256_set1_epi8(0x20), _mm256_set1_epi8(static_cast<char>(markedLetter))};
    return scanWordsWith(buffer, from, count, scan, test);
}

}  // namespace zentor

#endif
