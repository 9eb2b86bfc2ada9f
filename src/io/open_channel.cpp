// Opening a file on a channel: the checks of the name and the channel, then the open.
#include "errors/errors.h"
#include "io/channels.h"
#include "io/dos_calls.h"
#include "run/runtime.h"

namespace zentor {

void openChannel(Runtime& rt, const char* name, uint16_t channel, ChannelMode mode) {
    if (channel >= kChannelCount) raiseError(rt, kBadFileNameOrNumber);
    if (name[0] == '\0') raiseError(rt, kBadFileNameOrNumber);
    CanonicalPath canonical = canonicalPath(rt, name);
    if (canonical.pattern) raiseError(rt, kBadFileName);
    if (channel == 0) raiseError(rt, kBadFileNameOrNumber);
    if (rt.channels.bound[channel]) raiseError(rt, kFileAlreadyOpen);
    // A file may be open for reading on several channels; in every other combination it is open
    // once.
    if (pathIsOpen(rt.channels, canonical.path, mode == ChannelMode::Input)) raiseError(rt, kFileAlreadyOpen);

    uint16_t handle = mode == ChannelMode::Input ? xOpenForInput(rt, canonical.path) : xOpenForOutput(rt, canonical.path);

    ChannelRecord* record = takeRecord(rt.channels);
    if (!record) {
        // Not left open behind a channel number that is still free.
        closeRegardless(rt, handle);
        raiseError(rt, kOutOfMemory);
    }
    record->number = static_cast<uint8_t>(channel);
    record->mode = mode;
    record->handle = handle;
    record->data = true;
    record->truncatePending = mode == ChannelMode::Output;
    record->count = 0;
    record->position = 0;
    copyBytes(record->path, canonical.path, sizeof record->path);
    rt.channels.bound[channel] = record;
}

}  // namespace zentor
