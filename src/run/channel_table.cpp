// The pool of channel records and the table that binds them to channel numbers.
#include "run/channel_table.h"

namespace zentor {

ChannelRecord* takeRecord(ChannelTable& table) {
    ChannelRecord* record = table.freeRecords;
    if (record) {
        table.freeRecords = record->nextFree;
    } else if (table.unusedCount) {
        --table.unusedCount;
        record = reinterpret_cast<ChannelRecord*>(table.unused);
        table.unused += table.recordBytes;
    }
    return record;
}

void releaseRecord(ChannelTable& table, ChannelRecord* record) {
    record->nextFree = table.freeRecords;
    table.freeRecords = record;
}

void unbindChannel(ChannelTable& table, ChannelRecord* record) {
    table.bound[record->number] = nullptr;
    releaseRecord(table, record);
}

bool pathIsOpen(const ChannelTable& table, const char* path, bool outputOnly) {
    for (uint16_t n = 1; n < kChannelCount; ++n) {
        const ChannelRecord* record = table.bound[n];
        if (record && samePath(record->path, path) && (!outputOnly || record->mode == ChannelMode::Output)) return true;
    }
    return false;
}

bool samePath(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

}  // namespace zentor
