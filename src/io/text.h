// Texts: byte strings of up to 32,767 bytes, all of them held in the run's string space.
#pragma once

#include <stdint.h>

#include "platform/portability.h"

namespace zentor {

struct Runtime;

constexpr uint16_t kMaxTextLength = 32767;
constexpr uint8_t kTextSlots = 32;  // one bit each in StringSpace::used

// A text is the number of its slot in the string space. Slot 0 is the empty text, which takes no
// room; a Text is a plain value, so copying one does not copy its bytes.
struct Text {
    uint8_t slot = 0;
};
constexpr Text kEmptyText{};

// The one store of texts. Each text takes its bytes and a two-byte header that names its slot,
// so the store can be compacted when released texts leave holes.
struct StringSpace {
    struct Slot {
        uint16_t offset;  // of the first byte, past the header
        uint16_t length;
    };
    uint8_t* store = nullptr;
    uint16_t capacity = 0;
    uint16_t top = 0;       // first byte never handed out
    uint8_t live = 0;       // texts made and not released; with none, the whole store is free
    uint32_t used = 0;      // a bit for each slot in use; slot 0, the empty text, is never handed out
    Slot slots[kTextSlots] = {};
};

void initStringSpace(StringSpace& space, uint8_t* store, uint16_t capacity);

inline uint16_t textLength(const StringSpace& space, Text text) { return space.slots[text.slot].length; }
// Valid until the next text is made: making a text may move the others.
inline const uint8_t* textBytes(const StringSpace& space, Text text) { return space.store + space.slots[text.slot].offset; }

// For changing a text's bytes in place; valid until the next text is made.
inline uint8_t* writableBytes(StringSpace& space, Text text) { return space.store + space.slots[text.slot].offset; }

constexpr uint16_t kTextHeaderSize = 2;
constexpr uint16_t kFreeTextMark = 0x8000;  // a header with this bit holds the length of a hole

// Room for a text of the given length at the top of the store, when there is room there: no
// compaction, no failure. See newText for the text that always comes or raises.
ZENTOR_LINE_PATH bool claimRoom(StringSpace& space, uint16_t length, Text& text) {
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
ZENTOR_LINE_PATH void releaseText(StringSpace& space, Text& text) {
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

}  // namespace zentor
