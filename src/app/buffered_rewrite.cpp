// The buffered rewrite: the lines the scan finds whole in the input buffer go to the output
// buffer upper-cased as they stand, but for the lines that begin with a setting key, which get
// their limit's digit in place or are replaced by the key and the digit.
#include "app/buffered_rewrite.h"

#if defined(ZENTOR_LINE_SCAN)

#include "app/setting_keys.h"
#include "io/fill_buffer.h"
#include "io/line_bytes.h"
#include "io/write_out.h"
#include "run/runtime.h"
#include "strings/string_space.h"
#include "strings/upper_case_lines.h"

namespace zentor {
namespace {

// The scan marks the lines that begin with the keys' first letter, in either case.
static_assert(kSettingKeys[0].text[0] == 'M' && kSettingKeys[1].text[0] == 'M', "the keys begin with M");
constexpr uint8_t kMarkedLetter = 'm';

// A key as two words, of its first eight bytes and its last four, each with the case bit set in
// the letters, and the case bits alone: a byte that upper-cases to a letter of the key is that
// letter with the case bit set or not, so the line's bytes with the bit set match the key's.
struct KeyWords {
    uint64_t head, headCase, tail, tailCase;
};

constexpr KeyWords keyWords(const char* key) {
    KeyWords words{0, 0, 0, 0};
    for (unsigned i = 0; i < kKeyLength; ++i) {
        uint8_t byte = static_cast<uint8_t>(key[i]);
        uint64_t caseBit = byte >= 'A' && byte <= 'Z' ? 0x20 : 0;
        uint64_t& word = i < 8 ? words.head : words.tail;
        uint64_t& cases = i < 8 ? words.headCase : words.tailCase;
        word |= (byte | caseBit) << (i % 8 * 8);
        cases |= caseBit << (i % 8 * 8);
    }
    return words;
}

static_assert(kKeyLength == 8 + 4, "a key is a word and a half");
static_assert(kSettingKeyCount == 2, "the first key or the second");
constexpr KeyWords kKeyWords[] = {keyWords(kSettingKeys[0].text), keyWords(kSettingKeys[1].text)};
// The keys differ only in their first words, and have their letters in the same places, so the
// line's words are made and its last four bytes compared once.
static_assert(kKeyWords[0].tail == kKeyWords[1].tail && kKeyWords[0].tailCase == kKeyWords[1].tailCase &&
                  kKeyWords[0].headCase == kKeyWords[1].headCase,
              "one tail and one case for both keys");

// What of a line is read before its length is known: the key and the two bytes after it.
constexpr uint16_t kHeadRead = kKeyLength + 2;
static_assert(kBufferSlack >= kHeadRead, "a line's head, from any line's start, is in the buffer");

// The row of the key that the line, once upper-cased, begins with, or kNoKey. The line's first
// kKeyLength bytes are compared as two words where they lie, whatever its length: a CR, with the
// case bit or without, is no letter of a key and no '=', so a shorter line matches no key, and
// the bytes read past its CR (in the buffer's slack at the furthest) decide nothing.
constexpr unsigned kNoKey = ~0u;
inline unsigned keyUpperCased(const uint8_t* line) {
    uint64_t head = 0, tail = 0;
    copyBytes(&head, line, 8);
    copyBytes(&tail, line + 8, 4);
    // Both keys are tested in one branch, not one branch each: settings files alternate the two
    // keys, which a branch per key would mispredict at every other setting line.
    head |= kKeyWords[0].headCase;
    const bool second = head == kKeyWords[1].head;
    if (((tail | kKeyWords[0].tailCase) == kKeyWords[0].tail) & (second | (head == kKeyWords[0].head))) return second;
    return kNoKey;
}

// Whether a line that begins with a key holds one byte after it, and no more: the byte after the
// key is no CR, and the byte after that is the line's CR. Its length is not needed.
inline bool oneByteAfterKey(const uint8_t* line) {
    return (line[kKeyLength] != kCr) & (line[kKeyLength + 1] == kCr);
}

// Whether a marked line stands as it is, upper-cased with the lines around it: a line that
// begins with no key does, and so does a key and one byte, as engines write them, once that byte
// is its key's digit (upper-casing leaves a digit as it is). False for a setting line that is
// replaced.
inline bool standsAfterDigit(uint8_t* line, const uint8_t* digits) {
    const unsigned row = keyUpperCased(line);
    if (row == kNoKey) return true;
    if (!oneByteAfterKey(line)) return false;
    line[kKeyLength] = digits[row];
    return true;
}

// Puts the bytes into the output buffer, upper-cased or copied as `move` does, writing the buffer
// out each time it is full. `move` is a pointer so that both kinds share one copy of the loop.
using Move = void (*)(uint8_t*, const uint8_t*, uint16_t);
inline void put(Runtime& rt, ChannelRecord& out, const uint8_t* bytes, uint16_t count, Move move) {
    auto writeOutFull = [&](const uint8_t*, uint16_t) {
        writeOut(rt, out);
        return false;
    };
    fillBuffer(out.buffer, kBufferSize, out.position, bytes, count, writeOutFull, move);
}

}  // namespace

void rewriteBufferedLines(Runtime& rt, uint16_t from, uint16_t to, ScheduleValue upper, ScheduleValue lower) {
    // With no text alive, the line and its copy fit when twice the longest line does, and so do
    // a setting line's copy and the texts of its replacement (the longest of them 13 bytes): a
    // line taken here would have found room in the steps of the run sequence too.
    static_assert(kKeyLength + 1 <= kPieceSize, "a replacement is no longer than a piece");
    if (!wouldHoldBoth(rt.strings, kPieceSize, kPieceSize)) return;
    ChannelRecord* in = recordFor(rt, from, ChannelMode::Input);
    ChannelRecord* out = recordFor(rt, to, ChannelMode::Output);
    if (!in || !out || !in->data || in->position >= in->count) return;
    // The digit that follows each key, made once.
    uint8_t digits[kSettingKeyCount];
    for (unsigned row = 0; row < kSettingKeyCount; ++row) digits[row] = limitDigit(limitOf(kSettingKeys[row], upper, lower));
    uint8_t* const buffer = in->buffer;
    const uint16_t count = in->count;
    uint16_t run = in->position;  // the lines not yet put into the output, which go as they stand
    uint16_t line = in->position;
    // Of the lines the scan finds whole, only the marked ones (those that begin with the keys'
    // first letter) need a look of their own; the rest go as they stand. The first line the scan
    // does not find whole (cut by the buffer's end, holding a NUL, a lone CR or LF, or too long)
    // ends the pass, and it and the lines after it are left to the steps of the run sequence.
    LineScan scan;
    for (;;) {
        const uint16_t base = static_cast<uint16_t>(line & ~63);
        const uint16_t span = static_cast<uint16_t>(count - base < kScanSpan ? count - base : kScanSpan);
        scanLines(buffer + base, static_cast<uint16_t>(line - base), span, kMarkedLetter, scan);
        // The marked lines that do not stand as they are, one by one: each is a key with other
        // than one byte after it, and is replaced by the key, its digit and CR LF.
        auto stands = [digits](uint8_t* marked) { return standsAfterDigit(marked, digits); };
        for (keepMarkedLines(scan, buffer + base, stands); scan.markedWords; keepMarkedLines(scan, buffer + base, stands)) {
            const unsigned word = static_cast<unsigned>(__builtin_ctz(scan.markedWords));
            uint64_t& marks = scan.marked[word];
            const uint16_t at = static_cast<uint16_t>(word * 64 + static_cast<unsigned>(__builtin_ctzll(marks)));
            const uint16_t start = static_cast<uint16_t>(base + at);
            const unsigned row = keyUpperCased(buffer + start);
            uint8_t replacement[kKeyLength + 3];
            copyBytes(replacement, kSettingKeys[row].text, kKeyLength);
            replacement[kKeyLength] = digits[row];
            replacement[kKeyLength + 1] = kCr;
            replacement[kKeyLength + 2] = kLf;
            put(rt, *out, buffer + run, static_cast<uint16_t>(start - run), copyUpperCaseLines);
            put(rt, *out, replacement, sizeof replacement, copyInto);
            run = static_cast<uint16_t>(base + lineEndAfter(scan, at) + 2);
            marks &= marks - 1;
            if (!marks) scan.markedWords &= scan.markedWords - 1;
        }
        const uint16_t end = static_cast<uint16_t>(base + scan.end);
        const bool more = end != line && base + span < count;
        line = end;
        if (!more) break;
    }
    in->position = line;
    put(rt, *out, buffer + run, static_cast<uint16_t>(line - run), copyUpperCaseLines);
}

LineTaken readLineOrCarry(Runtime& rt, uint16_t channel) {
    ChannelRecord* record = recordFor(rt, channel, ChannelMode::Input);
    if (record && record->data && record->position < record->count) {
        const uint8_t* begun = record->buffer + record->position;
        uint16_t length = static_cast<uint16_t>(record->count - record->position);
        // Plain bytes, perhaps with the CR that ends them last, whose LF is still to be read.
        uint16_t plain = findLineByte(begun, length);
        bool endsWithCr = plain + 1 == length && begun[plain] == kCr;
        if (length < kCarriedMost && (plain == length || endsWithCr)) {
            moveBytes(record->buffer, begun, length);
            if (refillKeeping(rt, *record, length)) return {kEmptyText, true};
            // As readLine meets the end there: the line is what was begun, without its CR.
            return {makeText(rt, record->buffer, endsWithCr ? plain : length), false};
        }
    }
    return {readLine(rt, channel), false};
}

}  // namespace zentor

#endif
