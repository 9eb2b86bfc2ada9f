// The whole lines at the head of an input buffer's unread bytes, found a word of 64 bytes at a
// time where the processor has SSE2 (every x86-64), so that the lines that go as they stand cost
// nothing each.
#pragma once

#include <stdint.h>

#if defined(__SSE2__)
#define ZENTOR_LINE_SCAN 1

namespace zentor {

constexpr uint16_t kScanWords = 32;
constexpr uint16_t kScanSpan = kScanWords * 64;
// The bytes past a fill that a scan may read, which the reads keep zero: the last word a scan
// reads starts before the fill's last byte and takes the byte after it.
constexpr uint16_t kBufferSlack = 64;

// What scanLines found in bytes[from, count): [from, end) is lines, each of its bytes and CR LF,
// with no other line byte and no more than one piece. `crs` has a bit for each CR there, and
// `marked` one for the first byte of each line that begins with the marked letter, in either
// case, before `end`, with a bit in `markedWords` for each word of `marked` that has one. Other
// bits of `crs` at or past `end` mean nothing, and so does a word of `marked` whose bit in
// `markedWords` is clear: the marks are taken away by clearing that bit.
struct LineScan {
    uint16_t end;
    uint32_t markedWords;
    uint64_t crs[kScanWords + 1];  // and a word of none after the last word scanned
    uint64_t marked[kScanWords];
};
static_assert(kScanWords <= 32, "a bit for each word");

// Reads whole words of 64 bytes, and the byte after each, within the buffer and its slack.
void scanLines(const uint8_t* buffer, uint16_t from, uint16_t count, uint8_t markedLetter, LineScan& scan);

// The CR that ends the line that begins at `at`, a CR the scan kept: in the 64 bits from
// `at` on, for all but long lines.
inline uint16_t lineEndAfter(const LineScan& scan, uint16_t at) {
    uint16_t word = at / 64;
    unsigned shift = at % 64;
    uint64_t bits = scan.crs[word] >> shift;
    if (shift) bits |= scan.crs[word + 1] << (64 - shift);
    if (bits) return static_cast<uint16_t>(at + __builtin_ctzll(bits));
    // On from the first bit of the next word that the 64 did not take.
    bits = scan.crs[++word] & (~uint64_t{0} << shift);
    while (!bits) bits = scan.crs[++word];
    return static_cast<uint16_t>(word * 64 + __builtin_ctzll(bits));
}

// Gives `stands(line)` the scan's marked lines in order, where `bytes` is the span that was
// scanned, and takes away the mark of each line that stands (for which it says true), up to the
// first that does not, whose mark is then the first one left. Out of line, so that the loop has
// the registers to itself rather than sharing them with its caller's.
template <class Stands>
[[gnu::noinline]] void keepMarkedLines(LineScan& scan, uint8_t* bytes, const Stands& stands) {
    for (uint32_t words = scan.markedWords; words; words &= words - 1) {
        const unsigned word = static_cast<unsigned>(__builtin_ctz(words));
        uint8_t* const wordBytes = bytes + word * 64;
        uint64_t marks = scan.marked[word];
        while (marks && stands(wordBytes + __builtin_ctzll(marks))) marks &= marks - 1;
        if (marks) {
            scan.marked[word] = marks;
            scan.markedWords = words;
            return;
        }
    }
    scan.markedWords = 0;
}

}  // namespace zentor

#else

namespace zentor {

// Where there is no scan, nothing reads past a fill.
constexpr uint16_t kBufferSlack = 0;

}  // namespace zentor

#endif
