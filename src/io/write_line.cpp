// Writing a line: the text's bytes unchanged, then CR LF, through the 512-byte buffer.
#include "errors/errors.h"
#include "io/channels.h"
#include "io/fill_buffer.h"
#include "io/write_out.h"
#include "run/runtime.h"

namespace zentor {
namespace {

constexpr uint8_t kLineEnd[] = {kCr, kLf};

// Bytes into the buffer; a full buffer is written out before the next byte goes in, and when
// a whole buffer's worth or more is still to come it goes to the file in one write instead.
void putBytes(Runtime& rt, ChannelRecord& record, const uint8_t* bytes, uint16_t count, bool mayWriteThrough) {
    auto writeOutFull = [&](const uint8_t* rest, uint16_t left) {
        writeOut(rt, record);
        if (!mayWriteThrough || left < kBufferSize) return false;
        writeThrough(rt, record, rest, left);
        return true;
    };
    fillBuffer(record.buffer, kBufferSize, record.position, bytes, count, writeOutFull, copyInto);
}

}  // namespace

void writeLineAcrossWriteOuts(Runtime& rt, uint16_t channel, Text text) {
    ChannelRecord* record = boundRecord(rt.channels, channel);
    if (!record) raiseError(rt, kBadFileNameOrNumber);
    if (record->mode != ChannelMode::Output) raiseError(rt, kBadFileMode);
    // Writing makes no text, so the text's bytes stay where they are meanwhile.
    putBytes(rt, *record, textBytes(rt.strings, text), textLength(rt.strings, text), true);
    putBytes(rt, *record, kLineEnd, sizeof kLineEnd, false);
}

}  // namespace zentor
