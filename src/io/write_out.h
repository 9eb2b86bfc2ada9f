// Writing out an output channel's buffer, and writing past it.
#pragma once

#include <stdint.h>

#include "errors/error_numbers.h"
#include "run/channel_table.h"

namespace zentor {

struct Runtime;

// Cuts the file at the first write-out, then writes what waits in the buffer.
void writeOut(Runtime& rt, ChannelRecord& record);
// The same as the channel is closed: a refused write closes the handle and releases the record
// before the error is raised.
void writeOutToClose(Runtime& rt, ChannelRecord& record);

// One system write of bytes that bypass the buffer, with the same failures as a write-out.
void writeThrough(Runtime& rt, ChannelRecord& record, const uint8_t* bytes, uint16_t count);

}  // namespace zentor
