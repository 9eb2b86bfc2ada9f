// Making texts in the run's string space: the quick way at the top of the store, and the slow
// way through compaction, which may end the run with 14 "Out of string space".
#pragma once

#include "fail/runtime.h"
#include "io/text.h"

namespace zentor {

// Compacts the store to find the room, or raises 14.
Text newTextAfterCompacting(Runtime& rt, uint16_t length);

// Room for a text of the given length, its bytes for the caller to fill.
ZENTOR_LINE_PATH Text newText(Runtime& rt, uint16_t length) {
    Text text;
    if (length == 0) return kEmptyText;
    if (claimRoom(rt.strings, length, text)) return text;
    return newTextAfterCompacting(rt, length);
}

// A text of the given bytes, which must lie outside the string space.
ZENTOR_LINE_PATH Text makeText(Runtime& rt, const uint8_t* bytes, uint16_t length) {
    Text text = newText(rt, length);
    copyBytes(writableBytes(rt.strings, text), bytes, length);
    return text;
}

}  // namespace zentor
