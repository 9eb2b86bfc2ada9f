// The line rewrite: upper-casing, then the two setting keys tested in order on the line.
#include "app/settings_rewrite.h"

#include "io/channels.h"
#include "run/runtime.h"
#include "strings/string_space.h"
#include "strings/upper_case.h"
#include "strings/upper_case_run.h"

namespace zentor {
namespace {

constexpr uint16_t kKeyLength = 12;

struct SettingKey {
    char key[kKeyLength + 1];
    bool upperLimit;  // which of the entry's two limits is written after the key
};

// The keys differ in their second and third bytes, so a line matches at most one.
constexpr SettingKey kSettingKeys[] = {
    {"MAXMAXFRAME=", true},
    {"MINMAXFRAME=", false},
};
// The quick test of a line's first byte takes both keys to begin with M.
static_assert(kSettingKeys[0].key[0] == 'M' && kSettingKeys[1].key[0] == 'M', "the keys begin with M");
// Only the lines that begin with that letter, in either case, can be setting lines.
constexpr uint8_t kMarkedLetter = 'm';

// The key that the line, once upper-cased, would begin with, or none.
const SettingKey* keyUpperCased(const uint8_t* line, uint16_t length) {
    if (length < kKeyLength || upperCaseByte(line[0]) != 'M') return nullptr;
#if defined(__SSE2__)
    // Compared as a word of eight bytes and one of four, upper-cased where they are loaded: a
    // copy made first would be stored in two overlapping halves and read back whole, which the
    // processor cannot forward.
    static_assert(kKeyLength == 8 + 4, "a key is a word and a half");
    uint64_t head = 0, tail = 0;
    copyBytes(&head, line, 8);
    copyBytes(&tail, line + 8, 4);
    head = upperCaseWord(head);
    tail = upperCaseWord(tail);
    for (const SettingKey& row : kSettingKeys) {
        uint64_t keyHead = 0, keyTail = 0;
        copyBytes(&keyHead, row.key, 8);
        copyBytes(&keyTail, row.key + 8, 4);
        if (head == keyHead && tail == keyTail) return &row;
    }
#else
    uint8_t head[kKeyLength];
    copyUpperCase(head, line, kKeyLength);
    for (const SettingKey& row : kSettingKeys)
        if (sameBytes(head, row.key, kKeyLength)) return &row;
#endif
    return nullptr;
}

// A limit is the value of one character: a whole number from 0 to 9, one digit.
uint8_t limitDigit(ScheduleValue limit) { return static_cast<uint8_t>('0' + limit.tenths / 10); }

// The line's first twelve bytes compared with the key where they stand. (Made as a text of its
// own, that prefix would always find room: the line's copy has just given its own room back.)
bool beginsWith(const StringSpace& space, Text line, const char* key) {
    if (textLength(space, line) < kKeyLength) return false;
    const uint8_t* bytes = textBytes(space, line);
    return bytes[0] == static_cast<uint8_t>(key[0]) && sameBytes(bytes, key, kKeyLength);
}

// The limit in decimal, without a blank.
Text limitText(Runtime& rt, ScheduleValue limit) {
    // Written with a place for the sign, which it never needs, and then trimmed of blanks.
    uint8_t bytes[2] = {' ', limitDigit(limit)};
    Text withSign = makeText(rt, bytes, sizeof bytes);
    uint16_t blanks = 0;
    while (blanks < sizeof bytes && textBytes(rt.strings, withSign)[blanks] == ' ') ++blanks;
    Text text = midText(rt, withSign, blanks, static_cast<uint16_t>(sizeof bytes - blanks));
    releaseText(rt.strings, withSign);
    return text;
}

Text replacementLine(Runtime& rt, const char* key, ScheduleValue limit) {
    Text digits = limitText(rt, limit);
    uint8_t line[kKeyLength + 2];
    uint16_t digitCount = textLength(rt.strings, digits);
    if (digitCount > sizeof line - kKeyLength) digitCount = sizeof line - kKeyLength;  // one digit, in fact
    copyBytes(line, key, kKeyLength);
    copyBytes(line + kKeyLength, textBytes(rt.strings, digits), digitCount);
    releaseText(rt.strings, digits);
    return makeText(rt, line, static_cast<uint16_t>(kKeyLength + digitCount));
}

}  // namespace

void rewriteBufferedLines(Runtime& rt, uint16_t from, uint16_t to, ScheduleValue upper, ScheduleValue lower) {
    // With no text alive, the line and its copy fit when twice the longest line does, and so do
    // a setting line's copy and the texts of its replacement (the longest of them 13 bytes).
    static_assert(kKeyLength + 1 <= kPieceSize, "a replacement is no longer than a piece");
    if (!wouldHoldBoth(rt.strings, kPieceSize, kPieceSize)) return;
    // A setting line becomes its key and limit, as replacementLine makes it; any other line is
    // upper-cased as it stands.
    auto sort = [&](uint8_t* line, uint16_t length, uint8_t* into) -> uint16_t {
        const SettingKey* row = keyUpperCased(line, length);
        if (!row) return kLineAsItStands;
        // A key and one byte, as engines write them, becomes the key and the digit in its own
        // place, and so goes with the lines around it; upper-casing leaves a digit as it is.
        if (length == kKeyLength + 1) {
            line[kKeyLength] = limitDigit(row->upperLimit ? upper : lower);
            return kLineAsItStands;
        }
        copyBytes(into, row->key, kKeyLength);
        into[kKeyLength] = limitDigit(row->upperLimit ? upper : lower);
        into[kKeyLength + 1] = kCr;
        into[kKeyLength + 2] = kLf;
        return kKeyLength + 3;
    };
    auto upperCased = [](uint8_t* out, const uint8_t* in, uint16_t count) { copyUpperCaseRun(out, in, count); };
    passBufferedLines(rt, from, to, kMarkedLetter, sort, upperCased);
}

Text rewriteLine(Runtime& rt, Text line, ScheduleValue upper, ScheduleValue lower) {
    // The upper-cased copy is made beside the line, and then takes its place.
    uint16_t length = textLength(rt.strings, line);
    Text current = newText(rt, length);
    copyUpperCase(writableBytes(rt.strings, current), textBytes(rt.strings, line), length);
    releaseText(rt.strings, line);
    for (const SettingKey& row : kSettingKeys) {
        if (!beginsWith(rt.strings, current, row.key)) continue;
        Text replaced = replacementLine(rt, row.key, row.upperLimit ? upper : lower);
        releaseText(rt.strings, current);
        current = replaced;
    }
    return current;
}

}  // namespace zentor
