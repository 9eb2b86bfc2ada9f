// The read side of a channel: bytes handed out of its buffer, the end test and lines.
#include "errors/errors.h"
#include "io/channels.h"
#include "io/dos_calls.h"
#include "io/fill_buffer.h"
#include "io/line_scan.h"
#include "run/runtime.h"
#include "strings/string_space.h"

namespace zentor {
namespace {

constexpr int kEnd = -1;
constexpr uint16_t kLongestLine = kMaxTextLength - 1;

// What lies past the bytes a fill gave is kept zero for as far as a scan of the buffer reads.
void clearSlack(ChannelRecord& record) {
    if (kBufferSlack) fillBytes(record.buffer + record.count, 0, kBufferSlack);
}

// The next byte, or kEnd at the physical end or at a Ctrl-Z, after which nothing is read again.
int takeByte(Runtime& rt, ChannelRecord& record) {
    if (!record.data) return kEnd;
    if (record.position == record.count) {
        refillKeeping(rt, record, 0);
        if (!record.data) return kEnd;
    }
    uint8_t byte = record.buffer[record.position++];
    if (byte == kCtrlZ) {
        // Left where it is, so the channel stays at its end however often it is asked.
        --record.position;
        record.data = false;
        return kEnd;
    }
    return byte;
}

// Only the byte just handed out, which is still in the buffer, is ever given back.
void giveBack(ChannelRecord& record) { --record.position; }

// A line is gathered in pieces of up to 255 bytes, each joined to the line when it is full and a
// further byte comes, so that the line's texts are made and released in the string space at the
// same moments as when its bytes are taken one at a time.
struct Gathered {
    Text line = kEmptyText;
    uint8_t piece[kPieceSize];
    uint16_t count = 0;
};

void joinPiece(Runtime& rt, Gathered& gathered) {
    if (gathered.count == 0) return;
    if (uint32_t{textLength(rt.strings, gathered.line)} + gathered.count > kLongestLine)
        raiseError(rt, kIllegalFunctionCall);
    Text joined = joinText(rt, gathered.line, gathered.piece, gathered.count);
    releaseText(rt.strings, gathered.line);
    gathered.line = joined;
    gathered.count = 0;
}

void gather(Runtime& rt, Gathered& gathered, const uint8_t* bytes, uint16_t count) {
    auto join = [&](const uint8_t*, uint16_t) {
        joinPiece(rt, gathered);
        return false;
    };
    fillBuffer(gathered.piece, kPieceSize, gathered.count, bytes, count, join, copyInto);
}

}  // namespace

bool refillKeeping(Runtime& rt, ChannelRecord& record, uint16_t kept) {
    uint16_t got = xReadHandle(rt, record.handle, record.buffer + kept, rt.fillSize);
    record.position = 0;
    if (got == 0) {
        record.count = 0;
        record.data = false;
        return false;
    }
    record.count = static_cast<uint16_t>(kept + got);
    clearSlack(record);
    return true;
}

int16_t channelAtEndAcrossFills(Runtime& rt, uint16_t channel) {
    ChannelRecord* record = boundRecord(rt.channels, channel);
    if (!record) raiseError(rt, kBadFileNameOrNumber);
    if (record->mode != ChannelMode::Input) raiseError(rt, kBadFileMode);
    if (takeByte(rt, *record) == kEnd) return -1;
    giveBack(*record);
    return 0;
}

Text readLineAcrossFills(Runtime& rt, uint16_t channel) {
    ChannelRecord* record = boundRecord(rt.channels, channel);
    if (!record) raiseError(rt, kBadFileNameOrNumber);
    if (record->mode != ChannelMode::Input) raiseError(rt, kInputPastEndOfFile);
    // A first byte there must be; when one waits in the buffer, it is not taken yet.
    bool waiting = record->data && record->position < record->count && record->buffer[record->position] != kCtrlZ;
    if (!waiting) {
        if (takeByte(rt, *record) == kEnd) raiseError(rt, kInputPastEndOfFile);
        giveBack(*record);
    }

    // The bytes up to the next line byte are taken as they stand; the line byte decides.
    Gathered gathered;
    bool afterLf = false;  // a CR right after an LF is data, not a line end
    for (;;) {
        if (record->position == record->count) {
            refillKeeping(rt, *record, 0);
            if (!record->data) break;
        }
        const uint8_t* bytes = record->buffer + record->position;
        uint16_t available = static_cast<uint16_t>(record->count - record->position);
        uint16_t plain = findLineByte(bytes, available);
        if (plain) {
            gather(rt, gathered, bytes, plain);
            afterLf = false;
            record->position = static_cast<uint16_t>(record->position + plain);
            if (plain == available) continue;
        }
        uint8_t byte = bytes[plain];
        if (byte == kCtrlZ) {
            // Left where it is, so the channel stays at its end however often it is asked.
            record->data = false;
            break;
        }
        ++record->position;
        if (byte == kNul) continue;
        if (byte == kLf || afterLf) {
            gather(rt, gathered, &byte, 1);
            afterLf = byte == kLf;
            continue;
        }
        // The CR that ends the line; an LF right after it goes with it.
        int next = takeByte(rt, *record);
        if (next != kEnd && next != kLf) giveBack(*record);
        break;
    }
    joinPiece(rt, gathered);
    return gathered.line;
}

}  // namespace zentor
