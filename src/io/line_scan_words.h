// The loop of the line scan over words of 64 bytes, with the test of each word given, so that
// each form of the vector test (SSE2, and AVX2 where the processor has it) runs the same loop.
#pragma once

#include <stdint.h>

#include "io/line_scan.h"

#if defined(ZENTOR_LINE_SCAN)

namespace zentor {

// The CRs, the marked letters and the wrong bytes of 64 bytes, a bit each: a wrong byte is a CR
// without an LF after it, an LF without a CR before it (seen at the byte before), a NUL or a
// Ctrl-Z. The test reads one byte past the 64.
struct WordBits {
    uint64_t crs;
    uint64_t letters;
    uint64_t wrong;
};

// Where scanWords stopped: the first wrong byte, or where the words tested end; and the third
// of the first three words in a row with no CR, where a line longer than a piece may be, or -1.
struct WordsScanned {
    uint16_t good;
    int16_t longWord;
};

// Tests the words of the buffer from the one that holds `from` to the one that holds its last
// byte, and keeps in the scan their CRs and the line starts at their marked letters at or after
// `from`, up to the first wrong byte. The last byte is never tested, since the byte after it,
// which a CR there would need, is not the file's: the scan stops there at the latest. The word of
// CRs after the last one kept is cleared, so that every word up to the one after `good` is to be
// read.
template <class TestWord>
WordsScanned scanWordsWith(const uint8_t* buffer, uint16_t from, uint16_t count, LineScan& scan, TestWord testWord) {
    const unsigned last = count - 1u;
    unsigned at = from & ~63u;
    unsigned word = at / 64;
    uint64_t taken = ~uint64_t{0} << (from - at);
    uint64_t starts = uint64_t{1} << (from - at);  // a line begins at `from` and two bytes after each CR
    uint32_t markedWords = 0;
    uint32_t crlessWords = 0;
    uint64_t wrong = 0;
    for (; at < last; at += 64, ++word, taken = ~uint64_t{0}) {
        if (last - at < 64) taken &= (uint64_t{1} << (last - at)) - 1;
        WordBits bits = testWord(buffer + at);
        uint64_t crs = bits.crs & taken;
        uint64_t marked = (starts | crs << 2) & bits.letters & taken;
        starts = crs >> 62;
        scan.crs[word] = crs;
        scan.marked[word] = marked;
        markedWords |= uint32_t{marked != 0} << word;
        crlessWords |= uint32_t{crs == 0} << word;
        wrong = bits.wrong & taken;
        if (wrong) break;
    }
    // Past a wrong byte its word is kept, and the one after it cleared.
    scan.crs[word + (wrong != 0)] = 0;
    scan.markedWords = markedWords;
    // The bits of the words that begin three in a row with no CR.
    uint32_t threes = crlessWords & crlessWords >> 1 & crlessWords >> 2;
    int16_t longWord = threes ? static_cast<int16_t>(__builtin_ctz(threes) + 2) : int16_t{-1};
    const unsigned good = wrong ? at + static_cast<unsigned>(__builtin_ctzll(wrong)) : last > from ? last : from;
    return {static_cast<uint16_t>(good), longWord};
}

// The two forms, each with the marked letter; the second only where it is built.
WordsScanned scanWordsSse2(const uint8_t* buffer, uint16_t from, uint16_t count, uint8_t markedLetter, LineScan& scan);
#if defined(ZENTOR_AVX2)
WordsScanned scanWordsAvx2(const uint8_t* buffer, uint16_t from, uint16_t count, uint8_t markedLetter, LineScan& scan);
#endif

}  // namespace zentor

#endif
