// The settings rewrite of the lines that lie whole in the input buffer, moved from buffer to buffer
// without a text made for any of them, and the carry of a line begun at the buffer's end into the
// next fill, so that it too can go that way. Where there is no line scan (ZENTOR.COM), both do
// nothing more than the steps of the run sequence: the rewrite leaves every line to them, and
// the carry is readLine.
#pragma once

#include <stdint.h>

#include "app/field_value.h"
#include "io/channels.h"
#include "io/line_bytes.h"
#include "io/line_scan.h"
#include "run/channel_table.h"
#include "run/string_space_layout.h"

namespace zentor {

struct Runtime;

// The next line of the input channel, or none where it was carried (`carried` set).
struct LineTaken {
    Text line;
    bool carried;
};

// The most an input channel reads at a time, and room in its buffer before the fill for the
// beginning of a line carried to the buffer's head from the fill before (a line the rewrite takes
// and its CR), so that a line that spans two fills can still be taken whole from the buffer.
// ZENTOR.COM, whose memory counts more than its speed, reads 512 bytes at a time, as DOS does,
// and carries nothing; Linux reads 32 KiB at a time, since it reads a file faster in large blocks.
#if defined(ZENTOR_TARGET_DOS)
constexpr uint16_t kFillMost = kBufferSize;
constexpr uint16_t kCarriedMost = 0;
#else
constexpr uint16_t kFillMost = 32768;
constexpr uint16_t kCarriedMost = kPieceSize + 1;
#endif

#if defined(ZENTOR_LINE_SCAN)

// Rewrites the next lines of channel `from` into channel `to`, as long as each is whole in the
// input buffer, ends in CR LF and is no longer than a piece, as rewriteLine and writeLine would:
// each line is upper-cased; where its first kKeyLength bytes, upper-cased, are a row's key of
// kSettingKeys, a line of the key and one byte gets that row's limit digit in place of the byte,
// and any other line of the key becomes the key, the digit and CR LF. The first line that is not
// so is left, with the lines after it, to the steps of the run sequence. Output bytes go through
// the output buffer, which is written out whenever a byte meets it full, and may fail as
// writeLine may.
void rewriteBufferedLines(Runtime& rt, uint16_t from, uint16_t to, ScheduleValue upper, ScheduleValue lower);

// The next line of the input channel, as readLine gives it; except that a line only begun at the
// buffer's end, and shorter so far than kCarriedMost, is carried to the buffer's head and the
// next fill read after it (the very read that readLine would make there), so that the line can
// go whole from the buffer with the lines after it: then no line is given, and `carried` is set.
// Where that read finds the end, what was begun is the file's last line, and is given.
LineTaken readLineOrCarry(Runtime& rt, uint16_t channel);

#else

// Without the line scan (ZENTOR.COM), every line takes the steps of the run sequence.
inline void rewriteBufferedLines(Runtime&, uint16_t, uint16_t, ScheduleValue, ScheduleValue) {}
inline LineTaken readLineOrCarry(Runtime& rt, uint16_t channel) { return {readLine(rt, channel), false}; }

#endif

// The buffer that whoever builds a run gives each channel record (RunStorage): a fill, what is
// carried before it, and what the scan reads past it; an output channel takes kBufferSize bytes
// of it.
constexpr uint16_t kChannelBufferSize = kFillMost + kCarriedMost + kBufferSlack;
static_assert(kChannelBufferSize >= kBufferSize && kChannelBufferSize % alignof(ChannelRecord) == 0,
              "an output channel's buffer, and the next record aligned");
static_assert(sizeof(ChannelRecord) + kChannelBufferSize <= 0xFFFF, "a record and its buffer are counted in 16 bits");

}  // namespace zentor
