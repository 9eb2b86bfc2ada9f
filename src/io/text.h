// Texts: byte strings of up to 32,767 bytes, all of them held in the run's string space.
#pragma once

#include <stdint.h>

#include "platform/portability.h"

namespace zentor {

struct Runtime;

constexpr uint16_t kMaxTextLength = 32767;
constexpr uint8_t kTextSlots = 32;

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
        bool used;
    };
    uint8_t* store = nullptr;
    uint16_t capacity = 0;
    uint16_t top = 0;  // first byte never handed out
    Slot slots[kTextSlots] = {};
};

void initStringSpace(StringSpace& space, uint8_t* store, uint16_t capacity);

uint16_t textLength(const StringSpace& space, Text text);
// Valid until the next text is made: making a text may move the others.
const uint8_t* textBytes(const StringSpace& space, Text text);

// For changing a text's bytes in place; valid until the next text is made.
uint8_t* writableBytes(StringSpace& space, Text text);

// A text of the given bytes, which must lie outside the string space. Raises 14 when no room.
Text makeText(Runtime& rt, const uint8_t* bytes, uint16_t length);
// A new text of `count` bytes of `source` from `start`, fewer where the source is shorter.
Text midText(Runtime& rt, Text source, uint16_t start, uint16_t count);
// A new text of `head` followed by the outside bytes given; raises 5 beyond 32,767 bytes.
Text joinText(Runtime& rt, Text head, const uint8_t* tail, uint16_t tailLength);
// Gives the text's room back and leaves `text` empty.
void releaseText(StringSpace& space, Text& text);

bool textEquals(const StringSpace& space, Text text, const char* bytes, uint16_t length);

}  // namespace zentor
