// Text files on channels: opening, reading and writing lines, closing; deleting and renaming.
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

// Writes the text and CR LF to the output channel, through its 512-byte buffer.
void writeLine(Runtime& rt, uint16_t channel, Text text);

// Closes the channel, writing out what waits in its buffer; a free number is passed over.
void closeChannel(Runtime& rt, uint16_t channel);
void closeAllChannels(Runtime& rt);

// Deletes every ordinary file that matches the name, which may hold * and ?.
void deleteFiles(Runtime& rt, const char* name);

// Gives the file the new name, which must not exist yet.
void renameFile(Runtime& rt, const char* oldName, const char* newName);

}  // namespace zentor
