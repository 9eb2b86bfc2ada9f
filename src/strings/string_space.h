// The string space: making, reading and releasing texts. A text is made at the top of the store
// where there is room there, and otherwise after compaction, which may end the run with 14 "Out of
// string space".
#pragma once

#include "platform/portability.h"
#include "run/runtime.h"
#include "run/string_space_layout.h"

namespace zentor {

inline uint16_t textLength(const StringSpace& space, Text text) { return space.slots[text.slot].length; }
// Valid until the next text is made: making a text may move the others.
inline const uint8_t* textBytes(const StringSpace& space, Text text) { return space.store + space.slots[text.slot].offset; }

// For changing a text's bytes in place; valid until the next text is made.
inline uint8_t* writableBytes(StringSpace& space, Text text) { return space.store + space.slots[text.slot].offset; }

// Room for a text of the given length at the top of the store, when there is room there: no
// compaction, no failure. See newText for the text that always comes or raises.
ZENTOR_OUT_OF_LINE_ON_DOS bool claimRoom(StringSpace& space, uint16_t length, Text& text) {
    // Fields first, bytes of the store last: a store through a byte pointer could be any of them.
    uint16_t top = space.top;
    uint32_t needed = uint32_t{kTextHeaderSize} + length;
    uint32_t taken = space.used | 1u;
    if (taken == 0xFFFFFFFFu || top + needed > space.capacity) return false;
    uint8_t slot = static_cast<uint8_t>(__builtin_ctz(~taken));
    space.slots[slot] = {static_cast<uint16_t>(top + kTextHeaderSize), length};
    space.top = static_cast<uint16_t>(top + needed);
    space.used = taken | (uint32_t{1} << slot);
    ++space.live;
    // The header names the slot, for compaction; low byte first.
    uint8_t* header = space.store + top;
    header[0] = slot;
    header[1] = 0;
    text = Text{slot};
    return true;
}
// True when, with no text alive, texts of the two lengths, the first kept while the second is
// made, would both find room: then a text made and released again leaves no trace.
inline bool wouldHoldBoth(const StringSpace& space, uint16_t first, uint16_t second) {
    return space.live == 0 && uint32_t{first} + second + 2 * kTextHeaderSize <= space.capacity;
}

// A new text of `count` bytes of `source` from `start`, fewer where the source is shorter.
Text midText(Runtime& rt, Text source, uint16_t start, uint16_t count);
// A new text of `head` followed by the outside bytes given; raises 5 beyond 32,767 bytes.
Text joinText(Runtime& rt, Text head, const uint8_t* tail, uint16_t tailLength);
// Gives the text's room back and leaves `text` empty.
ZENTOR_OUT_OF_LINE_ON_DOS void releaseText(StringSpace& space, Text& text) {
    uint8_t slot = text.slot;
    if (!slot) return;
    text = kEmptyText;
    uint16_t offset = space.slots[slot].offset;
    uint16_t length = space.slots[slot].length;
    space.used &= ~(uint32_t{1} << slot);
    if (--space.live == 0) {
        space.top = 0;  // the holes below went with the last text
    } else if (offset + length == space.top) {
        space.top = static_cast<uint16_t>(offset - kTextHeaderSize);
    } else {
        uint16_t hole = static_cast<uint16_t>(kFreeTextMark | length);
        uint8_t* header = space.store + offset - kTextHeaderSize;
        header[0] = static_cast<uint8_t>(hole);
        header[1] = static_cast<uint8_t>(hole >> 8);
    }
}

bool textEquals(const StringSpace& space, Text text, const char* bytes, uint16_t length);

// Compacts the store to find the room, or raises 14.
Text newTextAfterCompacting(Runtime& rt, uint16_t length);

// Room for a text of the given length, its bytes for the caller to fill.
ZENTOR_OUT_OF_LINE_ON_DOS Text newText(Runtime& rt, uint16_t length) {
    Text text;
    if (length == 0) return kEmptyText;
    if (claimRoom(rt.strings, length, text)) return text;
    return newTextAfterCompacting(rt, length);
}

// A text of the given bytes, which must lie outside the string space.
ZENTOR_OUT_OF_LINE_ON_DOS Text makeText(Runtime& rt, const uint8_t* bytes, uint16_t length) {
    Text text = newText(rt, length);
    copyBytes(writableBytes(rt.strings, text), bytes, length);
    return text;
}

}  // namespace zentor
