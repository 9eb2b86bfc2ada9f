// Text files on channels: opening, reading and writing lines, closing; deleting and renaming.
#pragma once

#include <stdint.h>

#include "fail/runtime.h"
#include "io/channel_table.h"
#include "io/string_space.h"
#include "io/text.h"
#include "platform/portability.h"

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

// channelAtEnd, readLine and writeLine in full, with every check and every case. The versions
// below, which the program calls, take the common case themselves, since a settings file is
// read and written a line at a time.
int16_t channelAtEndInFull(Runtime& rt, uint16_t channel);
Text readLineInFull(Runtime& rt, uint16_t channel);
void writeLineInFull(Runtime& rt, uint16_t channel, Text text);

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
ZENTOR_LINE_PATH int16_t channelAtEnd(Runtime& rt, uint16_t channel) {
    ChannelRecord* record = recordFor(rt, channel, ChannelMode::Input);
    if (record && record->data && record->position < record->count && record->buffer[record->position] != kCtrlZ)
        return 0;
    return channelAtEndInFull(rt, channel);
}


// The input channel's buffered line of up to one piece that is ended by CR, with the byte after
// the CR in the buffer too: its length, or -1 when the next line is another.
ZENTOR_LINE_PATH int bufferedLineLength(const uint8_t* bytes, uint16_t available) {
    uint16_t length = findLineByte(bytes, available);
    if (length + 1 >= available || length > kPieceSize || bytes[length] != kCr) return -1;
    return length;
}

// Moves lines from the input channel's buffer to the output channel's as long as each lies whole
// in the one and fits with its line end in the other, so that no refill and no write-out is
// needed. `place(to, from, length, slack)` writes the line into the output buffer (`slack`: how
// far both buffers go on from there) and says whether it may go; the first line it refuses,
// like the first that does not fit, stays for readLine. Gives how many lines went.
template <class Place>
uint16_t passBufferedLines(Runtime& rt, uint16_t from, uint16_t to, Place place) {
    ChannelRecord* in = recordFor(rt, from, ChannelMode::Input);
    ChannelRecord* out = recordFor(rt, to, ChannelMode::Output);
    uint16_t lines = 0;
    if (!in || !out || !in->data) return lines;
    // The positions are kept here while bytes are written, which could be anything to the compiler.
    uint16_t inPosition = in->position;
    uint16_t outPosition = out->position;
    const uint16_t inCount = in->count;
    for (;;) {
        const uint8_t* line = in->buffer + inPosition;
        int length = inPosition < inCount ? bufferedLineLength(line, static_cast<uint16_t>(inCount - inPosition)) : -1;
        if (length < 0 || length + 2 > kBufferSize - outPosition) break;
        uint8_t* room = out->buffer + outPosition;
        uint16_t slack = static_cast<uint16_t>(kBufferSize - (outPosition > inPosition ? outPosition : inPosition));
        if (!place(room, line, static_cast<uint16_t>(length), slack)) break;
        room[length] = kCr;
        room[length + 1] = kLf;
        outPosition = static_cast<uint16_t>(outPosition + length + 2);
        inPosition = static_cast<uint16_t>(inPosition + length + 1);
        if (in->buffer[inPosition] == kLf) ++inPosition;
        ++lines;
    }
    in->position = inPosition;
    out->position = outPosition;
    return lines;
}

// The next line of the input channel, without its terminator. A line in the buffer, ended there
// by CR with the byte after the CR in the buffer too, and no longer than one piece, is taken at
// once.
ZENTOR_LINE_PATH Text readLine(Runtime& rt, uint16_t channel) {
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
    return readLineInFull(rt, channel);
}

// Writes the text and CR LF to the output channel, through its 512-byte buffer. A text that fits
// in the buffer with its line end meets no full buffer.
ZENTOR_LINE_PATH void writeLine(Runtime& rt, uint16_t channel, Text text) {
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
    writeLineInFull(rt, channel, text);
}

}  // namespace zentor
