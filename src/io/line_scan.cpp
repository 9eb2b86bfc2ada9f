// Scanning an input buffer for its whole lines sixteen bytes at a time: each block is checked for
// line bytes that are no CR LF pair all at once, and only the blocks' CRs and marked letters are
// kept, as bits.
#include "io/line_scan.h"

#if defined(ZENTOR_LINE_SCAN)

#include <emmintrin.h>

#include "io/line_bytes.h"

namespace zentor {
namespace {

// The CRs, the marked letters and the wrong bytes of 64 bytes: a CR without an LF after it, an
// LF without a CR before it (seen at the byte before), and a NUL or a Ctrl-Z. Reads one byte more.
struct WordBits {
    uint64_t crs;
    uint64_t letters;
    uint64_t wrong;
};

inline WordBits wordBits(const uint8_t* bytes, uint8_t markedLetter) {
    const __m128i nul = _mm_setzero_si128(), lf = _mm_set1_epi8(kLf), cr = _mm_set1_epi8(kCr),
                  ctrlZ = _mm_set1_epi8(kCtrlZ), caseBit = _mm_set1_epi8(0x20),
                  letter = _mm_set1_epi8(static_cast<char>(markedLetter));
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

// The start of the first line in [from, end) longer than one piece, or `end`. Such a line holds
// three whole words with no CR, so only where three in a row have none are the lines measured.
uint16_t firstLongLine(const uint64_t* crs, uint16_t from, uint16_t end) {
    uint16_t emptyWords = 0;
    bool maybe = false;
    for (uint16_t word = from / 64; word * 64 < end && !maybe; ++word) {
        emptyWords = crs[word] ? 0 : static_cast<uint16_t>(emptyWords + 1);
        maybe = emptyWords == 3;
    }
    if (!maybe) return end;
    for (uint16_t start = from; start < end;) {
        uint16_t cr = nextScanBit(crs, start, end);
        if (cr - start > kPieceSize) return start;
        start = static_cast<uint16_t>(cr + 2);
    }
    return end;
}

}  // namespace

void scanLines(const uint8_t* buffer, uint16_t from, uint16_t count, uint8_t markedLetter, LineScan& scan) {
    uint64_t letters[kScanWords];
    scan.end = from;
    // An LF that opens the first line follows no CR of its line: nothing here goes as it stands.
    if (from >= count || buffer[from] == kLf) return;

    // Words of 64 bytes, each taken with the byte after it, which must be in the buffer, so that a
    // CR's LF is; in the first, the bytes before `from` are not looked at.
    uint16_t at = static_cast<uint16_t>(from & ~63);
    uint64_t taken = ~uint64_t{0} << (from - at);
    uint16_t good = from;  // where the first byte that is no part of a clean line may be
    for (; at + 64 < count; at = static_cast<uint16_t>(at + 64), taken = ~uint64_t{0}, good = at) {
        WordBits bits = wordBits(buffer + at, markedLetter);
        scan.crs[at / 64] = bits.crs & taken;
        letters[at / 64] = bits.letters & taken;
        if (uint64_t wrong = bits.wrong & taken) {
            good = static_cast<uint16_t>(at + __builtin_ctzll(wrong));
            break;
        }
    }
    // The word the scan stopped before, if any, is read below as one with nothing in it.
    if (at + 64 >= count && at / 64 < kScanWords) scan.crs[at / 64] = letters[at / 64] = 0;
    if (good < from) good = from;

    // The lines end with the last CR LF before the first wrong byte (whose LF may be that byte).
    int lastCr = lastBitBefore(scan.crs, from, good);
    if (lastCr < 0) return;
    uint16_t end = firstLongLine(scan.crs, from, static_cast<uint16_t>(lastCr + 2));
    scan.end = end;

    // A line begins at `from` and two bytes after each CR.
    for (uint16_t word = from / 64; word * 64 < end; ++word) {
        uint64_t starts = scan.crs[word] << 2 | (word > from / 64 ? scan.crs[word - 1] >> 62 : 0);
        if (word == from / 64) starts |= uint64_t{1} << (from % 64);
        scan.marked[word] = starts & letters[word] & before(word, end);
        scan.crs[word] &= before(word, end);
    }
}

}  // namespace zentor

#endif
