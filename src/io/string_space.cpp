// The string space: one store that holds every text of the run, compacted when it runs short.
#include "fail/failure.h"
#include "fail/runtime.h"
#include "io/text.h"

namespace zentor {
namespace {

constexpr uint16_t kHeaderSize = 2;
constexpr uint16_t kFreeMark = 0x8000;  // a header with this bit holds the length of a hole

uint16_t headerAt(const StringSpace& space, uint16_t at) {
    return static_cast<uint16_t>(space.store[at] | (space.store[at + 1] << 8));
}

void setHeader(StringSpace& space, uint16_t at, uint16_t header) {
    space.store[at] = static_cast<uint8_t>(header);
    space.store[at + 1] = static_cast<uint8_t>(header >> 8);
}

// Slides every live text down over the holes, so the free room is all above `top`.
void compact(StringSpace& space) {
    uint16_t from = 0;
    uint16_t to = 0;
    while (from < space.top) {
        uint16_t header = headerAt(space, from);
        if (header & kFreeMark) {
            from = static_cast<uint16_t>(from + kHeaderSize + (header & ~kFreeMark));
            continue;
        }
        StringSpace::Slot& slot = space.slots[header];
        uint16_t size = static_cast<uint16_t>(kHeaderSize + slot.length);
        if (to != from) moveBytes(space.store + to, space.store + from, size);
        slot.offset = static_cast<uint16_t>(to + kHeaderSize);
        from = static_cast<uint16_t>(from + size);
        to = static_cast<uint16_t>(to + size);
    }
    space.top = to;
}

// Room for a text of `length` bytes; its bytes are left for the caller to fill.
Text allocateText(Runtime& rt, uint16_t length) {
    if (length == 0) return kEmptyText;
    StringSpace& space = rt.strings;
    uint8_t slot = 1;
    while (slot < kTextSlots && space.slots[slot].used) ++slot;
    if (slot == kTextSlots) raiseError(rt, kOutOfStringSpace);
    uint32_t needed = uint32_t{kHeaderSize} + length;
    if (space.top + needed > space.capacity) compact(space);
    if (space.top + needed > space.capacity) raiseError(rt, kOutOfStringSpace);
    setHeader(space, space.top, slot);
    space.slots[slot] = {static_cast<uint16_t>(space.top + kHeaderSize), length, true};
    space.top = static_cast<uint16_t>(space.top + needed);
    return Text{slot};
}

}  // namespace

void initStringSpace(StringSpace& space, uint8_t* store, uint16_t capacity) {
    space = StringSpace{};
    space.store = store;
    space.capacity = capacity;
}

uint16_t textLength(const StringSpace& space, Text text) { return text.slot ? space.slots[text.slot].length : 0; }

const uint8_t* textBytes(const StringSpace& space, Text text) { return space.store + space.slots[text.slot].offset; }

uint8_t* writableBytes(StringSpace& space, Text text) { return space.store + space.slots[text.slot].offset; }

Text makeText(Runtime& rt, const uint8_t* bytes, uint16_t length) {
    Text text = allocateText(rt, length);
    if (length) copyBytes(writableBytes(rt.strings, text), bytes, length);
    return text;
}

Text midText(Runtime& rt, Text source, uint16_t start, uint16_t count) {
    uint16_t length = textLength(rt.strings, source);
    if (start >= length) return kEmptyText;
    if (count > length - start) count = static_cast<uint16_t>(length - start);
    Text text = allocateText(rt, count);
    // Fetched after the allocation, which may have moved the source.
    copyBytes(writableBytes(rt.strings, text), textBytes(rt.strings, source) + start, count);
    return text;
}

Text joinText(Runtime& rt, Text head, const uint8_t* tail, uint16_t tailLength) {
    uint16_t headLength = textLength(rt.strings, head);
    uint32_t length = uint32_t{headLength} + tailLength;
    if (length > kMaxTextLength) raiseError(rt, kIllegalFunctionCall);
    Text text = allocateText(rt, static_cast<uint16_t>(length));
    uint8_t* to = writableBytes(rt.strings, text);
    if (headLength) copyBytes(to, textBytes(rt.strings, head), headLength);
    if (tailLength) copyBytes(to + headLength, tail, tailLength);
    return text;
}

void releaseText(StringSpace& space, Text& text) {
    if (!text.slot) return;
    StringSpace::Slot& slot = space.slots[text.slot];
    uint16_t start = static_cast<uint16_t>(slot.offset - kHeaderSize);
    if (slot.offset + slot.length == space.top) {
        space.top = start;
    } else {
        setHeader(space, start, static_cast<uint16_t>(kFreeMark | slot.length));
    }
    slot.used = false;
    text = kEmptyText;
}

bool textEquals(const StringSpace& space, Text text, const char* bytes, uint16_t length) {
    return textLength(space, text) == length && (length == 0 || sameBytes(textBytes(space, text), bytes, length));
}

}  // namespace zentor
