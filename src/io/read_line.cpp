// The read side of a channel: bytes handed out of the 512-byte buffer, the end test and lines.
#include "fail/failure.h"
#include "fail/runtime.h"
#include "io/channels.h"
#include "io/device_failure.h"

namespace zentor {
namespace {

constexpr int kEnd = -1;
constexpr uint8_t kNul = 0x00;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kCtrlZ = 0x1A;
constexpr uint16_t kPieceSize = 255;
constexpr uint16_t kLongestLine = kMaxTextLength - 1;

void refill(Runtime& rt, ChannelRecord& record) {
    DosAnswer got = rt.os->readHandle(record.handle, record.buffer, kBufferSize);
    checkDevice(rt, got);
    if (got.error) raiseError(rt, refusalError(rt));
    record.count = got.value;
    record.position = 0;
    if (got.value == 0) record.data = false;
}

// The next byte, or kEnd at the physical end or at a Ctrl-Z, after which nothing is read again.
int takeByte(Runtime& rt, ChannelRecord& record) {
    if (!record.data) return kEnd;
    if (record.position == record.count) {
        refill(rt, record);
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

Text joinPiece(Runtime& rt, Text line, const uint8_t* piece, uint16_t count) {
    if (count == 0) return line;
    if (uint32_t{textLength(rt.strings, line)} + count > kLongestLine) raiseError(rt, kIllegalFunctionCall);
    Text joined = joinText(rt, line, piece, count);
    releaseText(rt.strings, line);
    return joined;
}

}  // namespace

int16_t channelAtEnd(Runtime& rt, uint16_t channel) {
    ChannelRecord* record = boundRecord(rt.channels, channel);
    if (!record) raiseError(rt, kBadFileNameOrNumber);
    if (record->mode != ChannelMode::Input) raiseError(rt, kBadFileMode);
    if (takeByte(rt, *record) == kEnd) return -1;
    giveBack(*record);
    return 0;
}

Text readLine(Runtime& rt, uint16_t channel) {
    ChannelRecord* record = boundRecord(rt.channels, channel);
    if (!record) raiseError(rt, kBadFileNameOrNumber);
    if (record->mode != ChannelMode::Input) raiseError(rt, kInputPastEndOfFile);
    int byte = takeByte(rt, *record);
    if (byte == kEnd) raiseError(rt, kInputPastEndOfFile);

    Text line = kEmptyText;
    uint8_t piece[kPieceSize];
    uint16_t count = 0;
    bool afterLf = false;  // a CR right after an LF is data, not a line end
    for (; byte != kEnd; byte = takeByte(rt, *record)) {
        if (byte == kCr && !afterLf) {
            int next = takeByte(rt, *record);
            if (next != kEnd && next != kLf) giveBack(*record);
            break;
        }
        if (byte == kNul) continue;
        if (count == kPieceSize) {
            line = joinPiece(rt, line, piece, count);
            count = 0;
        }
        piece[count++] = static_cast<uint8_t>(byte);
        afterLf = byte == kLf;
    }
    return joinPiece(rt, line, piece, count);
}

}  // namespace zentor
