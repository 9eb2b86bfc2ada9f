// The whole lines at the head of an input buffer's unread bytes, found sixteen bytes at a time
// where the processor has SSE2, so that the lines that go as they stand cost nothing each.
#pragma once

#include <stdint.h>

#include "run/channel_table.h"

#if defined(__SSE2__)
#define ZENTOR_LINE_SCAN 1

namespace zentor {

constexpr uint16_t kScanWords = (kBufferSize + kCarriedMost) / 64;
static_assert((kBufferSize + kCarriedMost) % 64 == 0, "the buffer is scanned in words of 64 bytes");

// What scanLines found in bytes[from, count): [from, end) is lines, each of its bytes and CR LF,
// with no other line byte and no more than one piece; `crs` has a bit for each of their CRs, and
// `marked` one for the first byte of each that begins with the marked letter, in either case.
struct LineScan {
    uint16_t end;
    uint64_t crs[kScanWords];
    uint64_t marked[kScanWords];
};

// Reads the buffer's bytes only below count + 16, within its kBufferSize + kCarriedMost.
void scanLines(const uint8_t* buffer, uint16_t from, uint16_t count, uint8_t markedLetter, LineScan& scan);

// The first bit set at or after `at` in the mask, or `end` when none is before it.
inline uint16_t nextScanBit(const uint64_t* mask, uint16_t at, uint16_t end) {
    if (at >= end) return end;
    uint16_t word = at / 64;
    uint64_t bits = mask[word] & (~uint64_t{0} << (at % 64));
    for (;;) {
        if (bits) {
            uint16_t found = static_cast<uint16_t>(word * 64 + __builtin_ctzll(bits));
            return found < end ? found : end;
        }
        if (++word * 64 >= end) return end;
        bits = mask[word];
    }
}

}  // namespace zentor

#endif
