// The write-out of an output channel: the deferred cut of the file, refused and short writes.
#include "io/write_out.h"

#include "errors/errors.h"
#include "io/device_failure.h"
#include "run/runtime.h"

namespace zentor {
namespace {

void systemWrite(Runtime& rt, ChannelRecord& record, const uint8_t* bytes, uint16_t count, bool closing) {
    DosAnswer written = rt.os->writeHandle(record.handle, bytes, count);
    if (written.failed()) {
        // The error is found before the handle is closed, since closing may change what the
        // system reports as its extended error.
        ErrorNumber error = written.deviceFailed() ? deviceError(rt, written) : refusalError(rt);
        if (closing) dropChannel(rt, record, error);
        raiseError(rt, error);
    }
    // Fewer bytes stored than given means a full disk; what was stored stays.
    if (written.value < count) dropChannel(rt, record, kDiskFull);
}

void writeOutFor(Runtime& rt, ChannelRecord& record, bool closing) {
    if (record.truncatePending) {
        record.truncatePending = false;
        systemWrite(rt, record, record.buffer, 0, closing);
    }
    if (record.position == 0) return;
    uint16_t count = record.position;
    // Emptied first, so that a refused write leaves nothing waiting.
    record.position = 0;
    systemWrite(rt, record, record.buffer, count, closing);
}

}  // namespace

void writeOut(Runtime& rt, ChannelRecord& record) { writeOutFor(rt, record, false); }

void writeOutToClose(Runtime& rt, ChannelRecord& record) { writeOutFor(rt, record, true); }

void writeThrough(Runtime& rt, ChannelRecord& record, const uint8_t* bytes, uint16_t count) {
    systemWrite(rt, record, bytes, count, false);
}

void dropChannel(Runtime& rt, ChannelRecord& record, ErrorNumber error) {
    rt.os->closeHandle(record.handle);
    unbindChannel(rt.channels, &record);
    raiseError(rt, error);
}

}  // namespace zentor
