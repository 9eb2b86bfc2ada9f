// The bytes between line bytes go to the line begun as a run; each line byte is taken alone.
#include "cli/stream_lines.h"

#include <algorithm>

#include "io/line_bytes.h"

namespace zentor {

void StreamLines::endLine(bool plain) {
    lines_.push_back(Line{texts_.size() - begun_, plain});
    begun_ = texts_.size();
    open_ = nul_ = afterLf_ = false;
}

void StreamLines::takeLineByte(uint8_t byte) {
    if (byte == kCtrlZ) {
        end();
        return;
    }
    if (byte == kCr && !afterLf_) {
        afterCr_ = true;
        return;
    }
    open_ = true;
    if (byte == kNul) {
        nul_ = true;
        return;
    }
    texts_ += static_cast<char>(byte);
    afterLf_ = byte == kLf;
}

void StreamLines::take(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count && !ended_;) {
        if (afterCr_) {
            afterCr_ = false;
            bool lf = bytes[i] == kLf;
            endLine(lf && !nul_);
            if (lf) {
                ++i;
                continue;
            }
        }
        uint16_t piece = static_cast<uint16_t>(std::min<size_t>(count - i, UINT16_MAX));
        uint16_t plain = findLineByte(bytes + i, piece);
        if (plain) {
            texts_.append(reinterpret_cast<const char*>(bytes + i), plain);
            open_ = true;
            afterLf_ = false;
            i += plain;
            continue;
        }
        takeLineByte(bytes[i++]);
    }
}

void StreamLines::end() {
    if (ended_) return;
    if (afterCr_ || open_) endLine(false);
    afterCr_ = false;
    ended_ = true;
}

void StreamLines::takeFirst() {
    head_ += lines_[first_++].length;
    // What was taken is dropped once it is the larger part, so that what is kept is never more
    // than twice what waits.
    if (head_ > texts_.size() / 2) {
        texts_.erase(0, head_);
        begun_ -= head_;
        head_ = 0;
    }
    if (first_ > lines_.size() / 2) {
        lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(first_));
        first_ = 0;
    }
}

}  // namespace zentor
