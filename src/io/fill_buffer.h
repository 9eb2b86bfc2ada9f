// Filling a buffer of fixed size from a run of bytes, emptied whenever it is full and more is to
// come: the one loop behind gathering a line's pieces and putting bytes into an output buffer.
#pragma once

#include <stdint.h>

#include "platform/portability.h"

namespace zentor {

// Moves `count` bytes into `buffer`, which holds `filled` of its `size` bytes, by `move(to,
// from, n)` (a copy, or a copy that changes bytes). A full buffer is handed to `empty(rest,
// left)` only when another byte is to go in, so a buffer is never emptied for nothing; `empty`
// sets `filled` back, and returns true when it took the `left` bytes at `rest` itself.
template <class Empty, class Move>
inline void fillBuffer(uint8_t* buffer, uint16_t size, uint16_t& filled, const uint8_t* bytes, uint16_t count,
                       Empty empty, Move move) {
    while (count) {
        if (filled == size && empty(bytes, count)) return;
        uint16_t room = static_cast<uint16_t>(size - filled);
        uint16_t taken = count < room ? count : room;
        move(buffer + filled, bytes, taken);
        filled = static_cast<uint16_t>(filled + taken);
        bytes += taken;
        count = static_cast<uint16_t>(count - taken);
    }
}

// The plain move.
inline void copyInto(uint8_t* to, const uint8_t* from, uint16_t count) { copyBytes(to, from, count); }

}  // namespace zentor
