// Scanning an input buffer for its whole lines a word of 64 bytes at a time: each word is checked
// all at once for line bytes that are no CR LF pair, and only its CRs and marked letters are
// kept, as bits. The SSE2 form of the test is here, with the choice between it and the AVX2 one.
#include "io/line_scan.h"

#if defined(ZENTOR_LINE_SCAN)

#include <emmintrin.h>

#include "io/line_bytes.h"
#include "io/line_scan_words.h"

namespace zentor {
namespace {

// The bits of a word that stand for positions before `at`.
uint64_t before(uint16_t word, uint16_t at) {
    if (at <= word * 64) return 0;
    uint16_t count = static_cast<uint16_t>(at - word * 64);
    return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
}

// The last bit set in the mask before `at`, or -1.
int lastBitBefore(const uint64_t* mask, uint16_t from, uint16_t at) {
    for (int word = at / 64; word >= from / 64; --word) {
        uint64_t bits = mask[word] & before(static_cast<uint16_t>(word), at);
        if (bits) return word * 64 + 63 - __builtin_clzll(bits);
    }
    return -1;
}

// The start of the first line in [from, end) longer than one piece, or `end`.
uint16_t firstLongLine(const LineScan& scan, uint16_t from, uint16_t end) {
    for (uint16_t start = from; start < end;) {
        uint16_t cr = lineEndAfter(scan, start);
        if (cr - start > kPieceSize) return start;
        start = static_cast<uint16_t>(cr + 2);
    }
    return end;
}

struct TestWordSse2 {
    __m128i nul, lf, cr, ctrlZ, caseBit, letter;

    WordBits operator()(const uint8_t* bytes) const {
        __m128i wrong = nul;
        uint64_t crs = 0, letters = 0;
#pragma GCC unroll 4
        for (unsigned block = 0; block < 4; ++block) {
            __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + block * 16));
            __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + block * 16 + 1));
            __m128i crHere = _mm_cmpeq_epi8(here, cr);
            wrong = _mm_or_si128(wrong, _mm_xor_si128(crHere, _mm_cmpeq_epi8(next, lf)));
            wrong = _mm_or_si128(wrong, _mm_or_si128(_mm_cmpeq_epi8(here, nul), _mm_cmpeq_epi8(here, ctrlZ)));
            crs |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(crHere))} << (block * 16);
            __m128i marked = _mm_cmpeq_epi8(_mm_or_si128(here, caseBit), letter);
            letters |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(marked))} << (block * 16);
        }
        // Where there is a wrong byte, which is seldom, the blocks are looked at again for where.
        uint64_t wrongBits = 0;
        if (_mm_movemask_epi8(wrong)) {
            for (unsigned block = 0; block < 4; ++block) {
                __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + block * 16));
                __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + block * 16 + 1));
                __m128i bad = _mm_or_si128(_mm_xor_si128(_mm_cmpeq_epi8(here, cr), _mm_cmpeq_epi8(next, lf)),
                                           _mm_or_si128(_mm_cmpeq_epi8(here, nul), _mm_cmpeq_epi8(here, ctrlZ)));
                wrongBits |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(bad))} << (block * 16);
            }
        }
        return {crs, letters, wrongBits};
    }
};

using ScanWords = WordsScanned (*)(const uint8_t*, uint16_t, uint16_t, uint8_t, LineScan&);

// AVX2 where the processor has it, chosen once.
ScanWords chosenScan() {
#if defined(ZENTOR_AVX2)
    static const ScanWords chosen = __builtin_cpu_supports("avx2") ? scanWordsAvx2 : scanWordsSse2;
    return chosen;
#else
    return scanWordsSse2;
#endif
}

}  // namespace

WordsScanned scanWordsSse2(const uint8_t* buffer, uint16_t from, uint16_t count, uint8_t markedLetter, LineScan& scan) {
    const TestWordSse2 test{_mm_setzero_si128(),   _mm_set1_epi8(kLf),   _mm_set1_epi8(kCr),
                            _mm_set1_epi8(kCtrlZ), _mm_set1_epi8(0x20), _mm_set1_epi8(static_cast<char>(markedLetter))};
    return scanWordsWith(buffer, from, count, scan, test);
}

void scanLines(const uint8_t* buffer, uint16_t from, uint16_t count, uint8_t markedLetter, LineScan& scan) {
    scan.end = from;
    scan.markedWords = 0;
    // An LF that opens the first line follows no CR of its line: nothing here goes as it stands.
    if (from >= count || buffer[from] == kLf) return;
    WordsScanned scanned = chosenScan()(buffer, from, count, markedLetter, scan);
    // The lines end with the last CR LF before the first wrong byte (whose LF may be that byte).
    int lastCr = lastBitBefore(scan.crs, from, scanned.good);
    uint16_t end = from;
    if (lastCr >= 0) end = static_cast<uint16_t>(lastCr + 2);
    // A line longer than a piece holds three whole words with no CR, all before its end.
    if (scanned.longWord >= 0 && (scanned.longWord + 1) * 64 <= end) end = firstLongLine(scan, from, end);
    scan.end = end;
    // The marks at or past the end are taken away, so that the caller need not test each.
    const unsigned endWord = end / 64;
    if (endWord < kScanWords && (scan.markedWords >> endWord & 1)) scan.marked[endWord] &= before(static_cast<uint16_t>(endWord), end);
    scan.markedWords &= endWord + 1 < sizeof scan.markedWords * 8 ? (uint32_t{1} << (endWord + 1)) - 1 : ~uint32_t{0};
}

}  // namespace zentor

#endif
