// The channel table: channel numbers 1 to 255, each free or bound to one open file's record.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace zentor {

constexpr uint16_t kChannelCount = 256;  // numbers 1 to 255; 0 is never bound
constexpr uint16_t kBufferSize = 512;     // an output channel's buffer, and the least an input's holds
constexpr uint16_t kPathLimit = 129;      // characters of a canonical path, before its zero byte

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
    // Right after the record in the caller's storage, as large as the run chose: an output
    // channel's kBufferSize bytes; an input channel's fill, after what it carried from the fill
    // before, and past the fill what a scan of the buffer may read.
    uint8_t buffer[];
};

// The storage of `recordCount` records, each followed by its buffer of `bufferSize` bytes, which
// keeps the next record aligned when it is a multiple of alignof(ChannelRecord).
constexpr size_t channelStorageBytes(uint16_t recordCount, uint16_t bufferSize) {
    return size_t{recordCount} * (sizeof(ChannelRecord) + bufferSize);
}

struct ChannelTable {
    ChannelRecord* bound[kChannelCount] = {};
    ChannelRecord* freeRecords = nullptr;  // given back by closed channels
    uint8_t* unused = nullptr;             // the first record never handed out yet
    uint16_t unusedCount = 0;              // and how many there are from it on
    uint16_t recordBytes = 0;              // a record and its buffer
};

// A table as made binds no channel and has no records. Its records, each followed by its buffer
// of `bufferSize` bytes, come from the caller's storage, and are taken as they are needed (so
// untouched storage costs nothing); a table with none left cannot open a file.
inline void giveRecords(ChannelTable& table, uint8_t* storage, uint16_t recordCount, uint16_t bufferSize) {
    table.unused = storage;
    table.unusedCount = recordCount;
    table.recordBytes = static_cast<uint16_t>(sizeof(ChannelRecord) + bufferSize);
}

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
