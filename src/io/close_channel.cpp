// Closing channels: output written out first, then the handle closed and the record released.
#include "errors/errors.h"
#include "io/channels.h"
#include "io/dos_calls.h"
#include "io/write_out.h"
#include "run/runtime.h"

namespace zentor {
namespace {

void closeRecord(Runtime& rt, ChannelRecord& record) {
    if (record.mode == ChannelMode::Output) writeOutToClose(rt, record);
    xCloseHandle(rt, record);
}

}  // namespace

void closeChannel(Runtime& rt, uint16_t channel) {
    if (ChannelRecord* record = boundRecord(rt.channels, channel)) closeRecord(rt, *record);
}

void closeAllChannels(Runtime& rt) {
    for (uint16_t channel = 1; channel < kChannelCount; ++channel) closeChannel(rt, channel);
}

}  // namespace zentor
