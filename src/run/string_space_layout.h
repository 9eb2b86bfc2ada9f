// What a text is, and the layout of the string space that holds every text of a run; what is
// done with them is in strings/string_space.h.
#pragma once

#include <stdint.h>

namespace zentor {

constexpr uint16_t kMaxTextLength = 32767;
// The most a string space holds, which the Linux program gives every run of the core.
constexpr uint16_t kLargestStringSpace = 65520;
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

// An empty store over the caller's bytes.
inline void initStringSpace(StringSpace& space, uint8_t* store, uint16_t capacity) {
    space = StringSpace{};
    space.store = store;
    space.capacity = capacity;
}

constexpr uint16_t kTextHeaderSize = 2;
constexpr uint16_t kFreeTextMark = 0x8000;  // a header with this bit holds the length of a hole

}  // namespace zentor
