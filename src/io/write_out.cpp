// The write-out of an output channel: the deferred cut of the file, refused and short writes.
#include "io/write_out.h"

#include "io/dos_calls.h"
#include "run/runtime.h"

namespace zentor {
namespace {

void writeOutFor(Runtime& rt, ChannelRecord& record, bool closing) {
    if (record.truncatePending) {
        record.truncatePending = false;
        xWriteHandle(rt, record, record.buffer, 0, closing);
    }
    if (record.position == 0) return;
    uint16_t count = record.position;
    // Emptied first, so that a refused write leaves nothing waiting.
    record.position = 0;
    xWriteHandle(rt, record, record.buffer, count, closing);
}

}  // namespace

void writeOut(Runtime& rt, ChannelRecord& record) { writeOutFor(rt, record, false); }

void writeOutToClose(Runtime& rt, ChannelRecord& record) { writeOutFor(rt, record, true); }

void writeThrough(Runtime& rt, ChannelRecord& record, const uint8_t* bytes, uint16_t count) {
    xWriteHandle(rt, record, bytes, count, false);
}

}  // namespace zentor
