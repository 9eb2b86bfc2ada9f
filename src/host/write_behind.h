// The write-behind of a file the run writes, as a disk cache writes behind.
//
// What it holds: past a file's first 64 KiB (kCollectFrom), the program's writes, collected in one
// block of 256 KiB (kBlockSize). Bytes are collected only into room reserved ahead on the disk
// (fallocate keeping the size, in steps that double from 64 KiB to 1 MiB) and within the file size
// limit, which a reservation does not check. Where a reservation is refused (a full disk, a quota,
// a file system that cannot reserve) or the limit is near, what is collected is written out, the
// room reserved past it given back, and the file is written directly, 512 bytes a call as the
// program writes them, from there on: so a full disk, a quota or the size limit is met at the very
// write that would meet it without the collecting, with the same answer and the same bytes in the
// file.
//
// When it writes out: the block is handed to Linux (writeOutBlock) when a write does not fit in
// it, when a reservation is refused and the file is written directly from then on, before a cut,
// and at the close (finishWriting), which also gives back the room reserved past the end, so that
// a closed file takes the blocks its bytes take. Nothing collected outlives the close.
//
// How a failure is reported: the room was reserved, so a write-out that fails is the disk's. It is
// told as a failure of the data to reach the disk (HostCall::Commit: a disk full after all is a
// device fault, an I/O error a general failure), by the service that wrote it out: the write that
// did not fit in the block, a write that is refused room, a cut, or the close. What did reach the
// file stays counted in `end`.
#pragma once

#include <sys/types.h>

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "host/host_calls.h"
#include "platform/platform.h"

namespace zentor {

// A file's first bytes go straight to Linux: for a small file, as most settings are, the block,
// the reservation and its giving back would cost more than its few writes.
constexpr off_t kCollectFrom = 64 * 1024;
constexpr uint32_t kBlockSize = 256 * 1024;

struct WriteBehind {
    uint8_t* block = nullptr;  // taken at the first write past kCollectFrom
    uint32_t collected = 0;    // bytes in the block, not yet handed to Linux
    off_t end = 0;             // bytes handed to Linux: the file's length
    off_t reserved = 0;        // room reserved from the file's start
    bool direct = false;       // refused room once, so written directly for good
};

// Whether a write of `count` bytes goes into the block begun, within the room reserved for it:
// the test of most writes of a large file, which then need nothing but collect.
inline bool fitsBlockBegun(const WriteBehind& behind, uint16_t count) {
    return behind.block && !behind.direct && count && behind.end >= kCollectFrom && behind.collected + count <= kBlockSize &&
           behind.end + behind.collected + count <= behind.reserved;
}

// The bytes go into the block, which has room for them.
inline void collect(WriteBehind& behind, const void* bytes, uint16_t count) {
    uint8_t* to = behind.block + behind.collected;
    behind.collected += count;
    memcpy(to, bytes, count);
}

// The answer to a write the block took whole: made as one word, since an answer made a field at a
// time is stored a field at a time and read back as one word, a read the processor cannot take
// from stores still on their way, which would stall every collected write.
inline DosAnswer allCollected(uint16_t count) {
    static_assert(sizeof(DosAnswer) <= sizeof(uint64_t) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
                  "an answer is a little-endian word");
    static_assert(DosAnswer{}.error == dos::kNoError && DosAnswer{}.critical == dos::kNoCritical, "the defaults");
    const uint64_t word = uint64_t{count} << 8 * offsetof(DosAnswer, value) |
                          uint64_t{dos::kNoCritical} << 8 * offsetof(DosAnswer, critical);
    DosAnswer answer;
    memcpy(static_cast<void*>(&answer), &word, sizeof answer);
    return answer;
}

// Whether a write of `count` bytes is one the write-behind takes at all: bytes past the first
// kCollectFrom of a file being written.
inline bool pastFirstBytes(const WriteBehind& behind, uint16_t count) { return count && behind.end >= kCollectFrom; }

// A write past the first bytes that the block begun does not take. Where room for it is reserved
// (reserving more where needed) the bytes are collected, a full block written out first, and
// `collected` is true. Otherwise, for good, what is collected is written out and the room reserved
// past it given back, and `collected` is false: the caller writes the bytes directly. `sizeLimit`
// is the file size limit, read at the first reservation (-1 until then).
HostFailure collectOrGiveUp(WriteBehind& behind, int fd, const void* bytes, uint16_t count, off_t& sizeLimit, bool& collected);

// Hands what is collected to Linux; nothing to do where nothing is.
HostFailure writeOutBlock(WriteBehind& behind, int fd);

// A cut of the file at `position`, which gives back any room reserved past it too.
inline void cutAt(WriteBehind& behind, off_t position) {
    behind.end = position;
    if (behind.reserved > position) behind.reserved = position;
}

// At the close: what is collected written out, then the room reserved past the end given back.
// The block stays until releaseBlock.
HostFailure finishWriting(WriteBehind& behind, int fd);

// The block given back to the system.
void releaseBlock(WriteBehind& behind);

}  // namespace zentor
