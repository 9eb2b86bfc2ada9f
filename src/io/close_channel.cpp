// Closing channels: output written out first, then the handle closed and the record released.
#include "errors/errors.h"
#include "io/channels.h"
#include "io/device_failure.h"
#include "io/write_out.h"
#include "run/runtime.h"

namespace zentor {
namespace {

void closeRecord(Runtime& rt, ChannelRecord& record) {
    if (record.mode == ChannelMode::Output) writeOutToClose(rt, record);
    DosAnswer closed = rt.os->closeHandle(record.handle);
    ErrorNumber error = kNoFailure;
    if (closed.failed()) error = closed.deviceFailed() ? deviceError(rt, closed) : refusalError(rt);
    unbindChannel(rt.channels, &record);
    if (error) raiseError(rt, error);
}

}  // namespace

void closeChannel(Runtime& rt, uint16_t channel) {
    if (ChannelRecord* record = boundRecord(rt.channels, channel)) closeRecord(rt, *record);
}

void closeAllChannels(Runtime& rt) {
    for (uint16_t channel = 1; channel < kChannelCount; ++channel) closeChannel(rt, channel);
}

}  // namespace zentor
