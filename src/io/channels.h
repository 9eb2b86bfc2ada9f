// Text files on channels: opening, reading and writing lines, closing; deleting and renaming.
#pragma once

#include <stdint.h>

#include "io/fill_buffer.h"
#include "io/line_bytes.h"
#include "io/line_scan.h"
#include "io/write_out.h"
#include "platform/portability.h"
#include "run/channel_table.h"
#include "run/runtime.h"
#include "run/text.h"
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

// What passBufferedLines does with a line: lets it go through `transform`, writes other bytes
// in its place, or leaves it, and every line after it, to the steps in full.
constexpr uint16_t kLineAsItStands = 0;
constexpr uint16_t kLineLeft = 0xFFFF;
constexpr uint16_t kLongestReplacement = 16;

// Moves a run of whole lines from the input channel's buffer to the output channel, so that no
// refill is needed. Each line of the run is ended by CR LF and no longer than one piece: read and
// written again it would be its bytes and that same CR LF, so the run goes over as it stands,
// through `transform(to, from, count)`, into the output buffer, which is written out whenever a
// byte meets it full, as writeLine would (and may fail as writeLine would). A line that begins
// with the marked letter (lower case, taken in either case) is given to `sort(line, lengthOf,
// into)`, where the line ends at its first CR and `lengthOf()` finds its length, which decides:
// kLineAsItStands (having changed the line's bytes where they stand, if it will: they have been
// read), kLineLeft (that line, like the first that is not whole in the buffer, stays for
// readLine), or the count of bytes it put `into` (at most kLongestReplacement, its line end
// included), which go in the line's place; every other line goes as it stands. Before that, where
// the lines are scanned, `quick(line)` may take the marked line as it stands (changing its bytes
// where they stand, if it will), and says so; it reads no more than the line's first
// kQuickReach bytes, which may lie past its CR, and needs no length.
constexpr uint16_t kQuickReach = 16;
template <class Quick, class Sort, class Transform>
void passBufferedLines(Runtime& rt, uint16_t from, uint16_t to, uint8_t markedLetter, Quick quick, Sort sort,
                       Transform transform) {
    ChannelRecord* in = recordFor(rt, from, ChannelMode::Input);
    ChannelRecord* out = recordFor(rt, to, ChannelMode::Output);
    if (!in || !out || !in->data || in->position >= in->count) return;
    uint8_t* const buffer = in->buffer;
    const uint16_t count = in->count;
    uint16_t run = in->position;  // the lines not yet written that go as they stand
    auto writeOutFull = [&](const uint8_t*, uint16_t) {
        writeOut(rt, *out);
        return false;
    };
    // One way into the output buffer for both kinds of bytes, so that it is made once.
    using Move = void (*)(uint8_t*, const uint8_t*, uint16_t);
    auto put = [&](const uint8_t* bytes, uint16_t length, Move move) {
        fillBuffer(out->buffer, kBufferSize, out->position, bytes, length, writeOutFull, move);
    };
    uint8_t replacement[kLongestReplacement];
    // The marked line from `line` to its CR, which `crOf()` finds, takes its way; false when it
    // is left.
    auto take = [&](uint16_t line, auto crOf) {
        auto lengthOf = [&] { return static_cast<uint16_t>(crOf() - line); };
        uint16_t way = sort(buffer + line, lengthOf, replacement);
        if (way == kLineLeft) return false;
        if (way != kLineAsItStands) {
            put(buffer + run, static_cast<uint16_t>(line - run), transform);
            put(replacement, way, copyInto);
            run = static_cast<uint16_t>(crOf() + 2);
        }
        return true;
    };
    uint16_t line = in->position;
    auto finish = [&] {
        in->position = line;
        put(buffer + run, static_cast<uint16_t>(line - run), transform);
    };
#if defined(ZENTOR_LINE_SCAN)
    // The lines the scan vouches for need nothing each but the marked ones; the first line it
    // does not vouch for is not whole, or not clean, or too long, and stays.
    static_assert(kBufferSlack >= kQuickReach, "what quick reads of any line is in the buffer");
    LineScan scan;
    for (;;) {
        const uint16_t base = static_cast<uint16_t>(line & ~63);
        const uint16_t span = static_cast<uint16_t>(count - base < kScanSpan ? count - base : kScanSpan);
        scanLines(buffer + base, static_cast<uint16_t>(line - base), span, markedLetter, scan);
        // The marks that quick does not take, one by one.
        for (takeQuickly(scan, buffer + base, quick); scan.markedWords; takeQuickly(scan, buffer + base, quick)) {
            const unsigned word = static_cast<unsigned>(__builtin_ctz(scan.markedWords));
            uint64_t& marks = scan.marked[word];
            const uint16_t at = static_cast<uint16_t>(word * 64 + static_cast<unsigned>(__builtin_ctzll(marks)));
            if (!take(static_cast<uint16_t>(base + at), [&] { return static_cast<uint16_t>(base + lineEndAfter(scan, at)); })) {
                line = static_cast<uint16_t>(base + at);
                finish();
                return;
            }
            marks &= marks - 1;
            if (!marks) scan.markedWords &= scan.markedWords - 1;
        }
        const uint16_t end = static_cast<uint16_t>(base + scan.end);
        const bool more = end != line && base + span < count;
        line = end;
        if (!more) break;
    }
#else
    // Without the scan, one line at a time, each marked one sorted in full.
    (void)quick;
    while (line < count) {
        int length = bufferedLineLength(buffer + line, static_cast<uint16_t>(count - line));
        if (length < 0 || buffer[line + length + 1] != kLf) break;
        uint16_t cr = static_cast<uint16_t>(line + length);
        if ((buffer[line] | 0x20) == markedLetter && !take(line, [cr] { return cr; })) break;
        line = static_cast<uint16_t>(cr + 2);
    }
#endif
    finish();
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

// The next line of the input channel, as readLine gives it; except that a line only begun at the
// buffer's end, and shorter so far than kCarriedMost, is carried to the buffer's head and the
// next fill read after it (the very read that readLine would make there), so that the line can
// go whole from the buffer with the lines after it: then no line is given, and `carried` is set.
// Where that read finds the end, what was begun is the file's last line, and is given.
struct LineTaken {
    Text line;
    bool carried;
};
#if defined(ZENTOR_TARGET_DOS)
inline LineTaken readLineOrCarry(Runtime& rt, uint16_t channel) { return {readLine(rt, channel), false}; }
#else
LineTaken readLineOrCarry(Runtime& rt, uint16_t channel);
#endif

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
