// The channel table: channel numbers 1 to 255, each free or bound to one open file's record.
#pragma once

#include <stdint.h>

namespace zentor {

constexpr uint16_t kChannelCount = 256;  // numbers 1 to 255; 0 is never bound
constexpr uint16_t kBufferSize = 512;
constexpr uint16_t kPathLimit = 129;  // characters of a canonical path, before its zero byte
// The most an input channel reads at a time, and room in its buffer past that for the beginning
// of a line carried to the buffer's head from the fill before, so that a line that spans two
// fills can still be taken whole from the buffer. ZENTOR.COM, whose memory counts more than its
// speed, reads 512 bytes at a time and carries nothing; elsewhere the run chooses its fill size.
#if defined(ZENTOR_TARGET_DOS)
constexpr uint16_t kFillMost = kBufferSize;
constexpr uint16_t kCarriedMost = 0;
constexpr uint16_t kBufferSlack = 0;
#else
constexpr uint16_t kFillMost = 32768;
constexpr uint16_t kCarriedMost = 256;
// Bytes past the room of a buffer, kept zero past the bytes of a fill, that a scan of whole words
// of 64 bytes may read.
constexpr uint16_t kBufferSlack = 64;
#endif

enum class ChannelMode : uint8_t { Input, Output };


struct ChannelRecord {
    ChannelRecord* nextFree;
    uint8_t number;
    ChannelMode mode;
    uint16_t handle;
    bool data;             // clear once the input is at its end, for good
    bool truncatePending;  // output: the first write-out still has to cut the file
    uint16_t count;        // input: valid bytes in the buffer, a fill and what was carried before it
    uint16_t position;     // input: next byte to hand out; output: bytes waiting
    char path[kPathLimit + 1];
    uint8_t buffer[kFillMost + kCarriedMost + kBufferSlack];
};

struct ChannelTable {
    ChannelRecord* bound[kChannelCount] = {};
    ChannelRecord* freeRecords = nullptr;  // given back by closed channels
    ChannelRecord* unused = nullptr;       // never handed out yet, up to `end`
    ChannelRecord* end = nullptr;
};

// The records come from the caller's storage, taken as they are needed (so untouched storage
// costs nothing); a table with none left cannot open a file.
void initChannelTable(ChannelTable& table, ChannelRecord* records, uint16_t recordCount);
ChannelRecord* takeRecord(ChannelTable& table);
void releaseRecord(ChannelTable& table, ChannelRecord* record);

// The record bound to a channel number, or none (also for 0 and numbers above 255).
inline ChannelRecord* boundRecord(ChannelTable& table, uint16_t channel) {
    return channel < kChannelCount ? table.bound[channel] : nullptr;
}

// Frees the channel number and gives its record back.
void unbindChannel(ChannelTable& table, ChannelRecord* record);

// True when the canonical path is open on any channel; with `outputOnly`, on an output channel.
bool pathIsOpen(const ChannelTable& table, const char* path, bool outputOnly = false);

// Canonical paths compare byte for byte.
bool samePath(const char* a, const char* b);

}  // namespace zentor
