// Text files on channels: opening, reading and writing lines, closing; deleting and renaming.
#pragma once

#include <stdint.h>

#include "io/line_bytes.h"
#include "platform/portability.h"
#include "run/channel_table.h"
#include "run/runtime.h"
#include "run/string_space_layout.h"
#include "strings/string_space.h"

namespace zentor {

struct CanonicalPath {
    char path[kPathLimit + 1];  // zero-terminated
    bool pattern;               // the name holds * or ?
};

// The full form of a zero-terminated file name: drive, directory, upper-case 8.3 components.
// Raises 68, 64.
CanonicalPath canonicalPath(Runtime& rt, const char* name);

// Binds the named file to the channel. Raises on any failure, leaving the channel free.
void openChannel(Runtime& rt, const char* name, uint16_t channel, ChannelMode mode);

// channelAtEnd, readLine and writeLine for every case, with every check of the channel: where
// the buffer must be filled first, where a line spans fills, where the output buffer must be
// written out. The versions below, which the program calls, take a line that lies whole in the
// buffer themselves, and call these for the rest.
int16_t channelAtEndAcrossFills(Runtime& rt, uint16_t channel);
Text readLineAcrossFills(Runtime& rt, uint16_t channel);
void writeLineAcrossWriteOuts(Runtime& rt, uint16_t channel, Text text);

// Reads the next fill into the input channel's buffer after its first `kept` bytes, which stay,
// and hands the buffer out from its head; false where the read finds the file's end, after which
// nothing is read again.
bool refillKeeping(Runtime& rt, ChannelRecord& record, uint16_t kept);

// Closes the channel, writing out what waits in its buffer; a free number is passed over.
void closeChannel(Runtime& rt, uint16_t channel);
void closeAllChannels(Runtime& rt);

// Deletes every ordinary file that matches the name, which may hold * and ?.
void deleteFiles(Runtime& rt, const char* name);

// Gives the file the new name, which must not exist yet.
void renameFile(Runtime& rt, const char* oldName, const char* newName);

// The record of an input or an output channel, or nothing when the number holds no channel of
// that mode.
inline ChannelRecord* recordFor(Runtime& rt, uint16_t channel, ChannelMode mode) {
    ChannelRecord* record = boundRecord(rt.channels, channel);
    return record && record->mode == mode ? record : nullptr;
}

// -1 when nothing more can be read from the input channel, else 0. A byte waiting in the buffer
// that is no Ctrl-Z: not at the end.
ZENTOR_OUT_OF_LINE_ON_DOS int16_t channelAtEnd(Runtime& rt, uint16_t channel) {
    ChannelRecord* record = recordFor(rt, channel, ChannelMode::Input);
    if (record && record->data && record->position < record->count && record->buffer[record->position] != kCtrlZ)
        return 0;
    return channelAtEndAcrossFills(rt, channel);
}

// The input channel's buffered line of up to one piece that is ended by CR, with the byte after
// the CR in the buffer too: its length, or -1 when the next line is another.
ZENTOR_OUT_OF_LINE_ON_DOS int bufferedLineLength(const uint8_t* bytes, uint16_t available) {
    uint16_t length = findLineByte(bytes, available);
    if (length + 1 >= available || length > kPieceSize || bytes[length] != kCr) return -1;
    return length;
}

// The next line of the input channel, without its terminator. A line in the buffer, ended there
// by CR with the byte after the CR in the buffer too, and no longer than one piece, is taken at
// once.
ZENTOR_OUT_OF_LINE_ON_DOS Text readLine(Runtime& rt, uint16_t channel) {
    ChannelRecord* record = recordFor(rt, channel, ChannelMode::Input);
    if (record && record->data && record->position < record->count) {
        const uint8_t* bytes = record->buffer + record->position;
        int length = bufferedLineLength(bytes, static_cast<uint16_t>(record->count - record->position));
        if (length >= 0) {
            Text line = makeText(rt, bytes, static_cast<uint16_t>(length));
            record->position = static_cast<uint16_t>(record->position + length + 1);
            if (record->buffer[record->position] == kLf) ++record->position;
            return line;
        }
    }
    return readLineAcrossFills(rt, channel);
}

// Writes the text and CR LF to the output channel, through its 512-byte buffer. A text that fits
// in the buffer with its line end meets no full buffer.
ZENTOR_OUT_OF_LINE_ON_DOS void writeLine(Runtime& rt, uint16_t channel, Text text) {
    uint16_t length = textLength(rt.strings, text);
    ChannelRecord* record = recordFor(rt, channel, ChannelMode::Output);
    if (record && length + 2u <= uint16_t(kBufferSize - record->position)) {
        uint8_t* to = record->buffer + record->position;
        copyBytes(to, textBytes(rt.strings, text), length);
        to[length] = kCr;
        to[length + 1] = kLf;
        record->position = static_cast<uint16_t>(record->position + length + 2);
        return;
    }
    writeLineAcrossWriteOuts(rt, channel, text);
}

}  // namespace zentor
