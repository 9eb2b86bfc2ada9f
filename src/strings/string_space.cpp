// The string space: one store that holds every text of the run, compacted when it runs short.
#include "errors/errors.h"
#include "run/runtime.h"
#include "run/string_space_layout.h"
#include "strings/string_space.h"

namespace zentor {
namespace {

uint16_t headerAt(const StringSpace& space, uint16_t at) {
    return static_cast<uint16_t>(space.store[at] | (space.store[at + 1] << 8));
}

// Slides every live text down over the holes, so the free room is all above `top`.
void compact(StringSpace& space) {
    uint16_t from = 0;
    uint16_t to = 0;
    while (from < space.top) {
        uint16_t header = headerAt(space, from);
        if (header & kFreeTextMark) {
            from = static_cast<uint16_t>(from + kTextHeaderSize + (header & ~kFreeTextMark));
            continue;
        }
        StringSpace::Slot& slot = space.slots[header];
        uint16_t size = static_cast<uint16_t>(kTextHeaderSize + slot.length);
        if (to != from) moveBytes(space.store + to, space.store + from, size);
        slot.offset = static_cast<uint16_t>(to + kTextHeaderSize);
        from = static_cast<uint16_t>(from + size);
        to = static_cast<uint16_t>(to + size);
    }
    space.top = to;
}

}  // namespace

Text newTextAfterCompacting(Runtime& rt, uint16_t length) {
    Text text;
    if ((rt.strings.used | 1u) == 0xFFFFFFFFu) raiseError(rt, kOutOfStringSpace);
    compact(rt.strings);
    if (!claimRoom(rt.strings, length, text)) raiseError(rt, kOutOfStringSpace);
    return text;
}

Text midText(Runtime& rt, Text source, uint16_t start, uint16_t count) {
    uint16_t length = textLength(rt.strings, source);
    if (start >= length) return kEmptyText;
    if (count > length - start) count = static_cast<uint16_t>(length - start);
    Text text = newText(rt, count);
    // Fetched after the allocation, which may have moved the source.
    copyBytes(writableBytes(rt.strings, text), textBytes(rt.strings, source) + start, count);
    return text;
}

Text joinText(Runtime& rt, Text head, const uint8_t* tail, uint16_t tailLength) {
    uint16_t headLength = textLength(rt.strings, head);
    uint32_t length = uint32_t{headLength} + tailLength;
    if (length > kMaxTextLength) raiseError(rt, kIllegalFunctionCall);
    Text text = newText(rt, static_cast<uint16_t>(length));
    uint8_t* to = writableBytes(rt.strings, text);
    if (headLength) copyBytes(to, textBytes(rt.strings, head), headLength);
    if (tailLength) copyBytes(to + headLength, tail, tailLength);
    return text;
}

bool textEquals(const StringSpace& space, Text text, const char* bytes, uint16_t length) {
    return textLength(space, text) == length && (length == 0 || sameBytes(textBytes(space, text), bytes, length));
}

}  // namespace zentor
