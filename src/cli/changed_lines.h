// How many lines of a file its rewrite changes, counted from the bytes read of the file and the
// bytes written in its place as both pass, so that a file of any size is counted in the memory
// of the few lines that one side is ahead by. A line changes unless the line written in its
// place has the very bytes it had, its line end included: a line that held a NUL, or ended in a
// lone CR or at the end of the file, always changes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "cli/stream_lines.h"

namespace zentor {

class ChangedLines {
public:
    void read(const uint8_t* bytes, size_t count);
    // The rewrite's bytes, which are lines that each end in CR LF.
    void written(const uint8_t* bytes, size_t count);
    // The end of both files.
    void end();

    // Once they have ended: the file's lines, and those of them that change. A line read with
    // no line written for it changes too.
    uint64_t lines() const { return compared_ + read_.waiting(); }
    uint64_t changed() const { return changed_ + read_.waiting(); }

private:
    void compare();

    StreamLines read_;
    StreamLines written_;
    uint64_t compared_ = 0;
    uint64_t changed_ = 0;
};

}  // namespace zentor
