// Text files on channels: opening, the end-of-file test and reading lines.
#pragma once

#include <stdint.h>

#include "io/channel_table.h"
#include "io/text.h"

namespace zentor {

struct Runtime;

struct CanonicalPath {
    char path[kPathLimit + 1];  // zero-terminated
    bool pattern;               // the name holds * or ?
};

// The full form of a zero-terminated file name: drive, directory, upper-case 8.3 components.
// Raises 68, 64.
CanonicalPath canonicalPath(Runtime& rt, const char* name);

// Binds the named file to the channel. Raises on any failure, leaving the channel free.
void openChannel(Runtime& rt, const char* name, uint16_t channel, ChannelMode mode);

// -1 when nothing more can be read from the input channel, else 0.
int16_t channelAtEnd(Runtime& rt, uint16_t channel);

// The next line of the input channel, without its terminator.
Text readLine(Runtime& rt, uint16_t channel);

}  // namespace zentor
