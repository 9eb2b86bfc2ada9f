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

#if !defined(ZENTOR_TARGET_DOS)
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
constexpr KeyWords kKeyWords[] = {keyWords(kSettingKeys[0].key), keyWords(kSettingKeys[1].key)};
static_assert(sizeof kKeyWords / sizeof kKeyWords[0] == sizeof kSettingKeys / sizeof kSettingKeys[0], "a row each");
// The keys differ only in their first words, and have their letters in the same places, so the
// line's words are made and its last four bytes compared once.
static_assert(kKeyWords[0].tail == kKeyWords[1].tail && kKeyWords[0].tailCase == kKeyWords[1].tailCase &&
                  kKeyWords[0].headCase == kKeyWords[1].headCase,
              "one tail and one case for both keys");
#endif

// The row of the key that the line, once upper-cased, would begin with, or kNoKey. The line ends
// at its first CR, and `lengthOf()` gives its length.
constexpr unsigned kNoKey = ~0u;
template <class LengthOf>
unsigned keyUpperCased(const uint8_t* line, LengthOf lengthOf) {
#if !defined(ZENTOR_TARGET_DOS)
    // Compared as words where they are loaded: a copy made first would be stored and read back,
    // which costs more than the test. (ZENTOR.COM, whose words are 16 bits, compares bytes.) No
    // length is needed: a CR, with the case bit or without, is no letter of a key and no '=', so
    // a line that matches is as long as the key. The bytes read past a shorter line's CR lie in
    // the buffer's slack at the furthest, and decide nothing.
    static_assert(kBufferSlack >= kKeyLength, "a key's length from any line's start is in the buffer");
    (void)lengthOf;
    uint64_t head = 0, tail = 0;
    copyBytes(&head, line, 8);
    copyBytes(&tail, line + 8, 4);
    // One branch for the test, taken or not, whichever key it is: the two alternate in files.
    static_assert(sizeof kKeyWords / sizeof kKeyWords[0] == 2, "the first key or the second");
    head |= kKeyWords[0].headCase;
    const bool second = head == kKeyWords[1].head;
    if (((tail | kKeyWords[0].tailCase) == kKeyWords[0].tail) & (second | (head == kKeyWords[0].head))) return second;
#else
    if (lengthOf() < kKeyLength || upperCaseByte(line[0]) != 'M') return kNoKey;
    uint8_t head[kKeyLength];
    copyUpperCase(head, line, kKeyLength);
    for (unsigned row = 0; row < sizeof kSettingKeys / sizeof kSettingKeys[0]; ++row)
        if (sameBytes(head, kSettingKeys[row].key, kKeyLength)) return row;
#endif
    return kNoKey;
}

// Whether a line that begins with a key holds one byte after it, and no more.
template <class LengthOf>
bool oneByteAfterKey(const uint8_t* line, LengthOf lengthOf) {
#if !defined(ZENTOR_TARGET_DOS)
    // Told by the bytes where the line ends: finding its CR costs more.
    (void)lengthOf;
    return (line[kKeyLength] != kCr) & (line[kKeyLength + 1] == kCr);
#else
    return lengthOf() == kKeyLength + 1;
#endif
}

// A line that is no setting line (`row` kNoKey) goes as it stands, and so does a key and one
// byte, as engines write them, once it has its key's digit in its own place: upper-casing leaves a
// digit as it is. False for a setting line that must be written anew.
template <class LengthOf>
bool standsAfterDigit(uint8_t* line, unsigned row, LengthOf lengthOf, const uint8_t* digits) {
    if (row == kNoKey) return true;
    if (!oneByteAfterKey(line, lengthOf)) return false;
    line[kKeyLength] = digits[row];
    return true;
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
    // The digit that follows each key, made once.
    uint8_t digits[sizeof kSettingKeys / sizeof kSettingKeys[0]];
    for (unsigned row = 0; row < sizeof digits; ++row) digits[row] = limitDigit(kSettingKeys[row].upperLimit ? upper : lower);
    auto sort = [&](uint8_t* line, auto lengthOf, uint8_t* into) -> uint16_t {
        const unsigned row = keyUpperCased(line, lengthOf);
        if (standsAfterDigit(line, row, lengthOf, digits)) return kLineAsItStands;
        copyBytes(into, kSettingKeys[row].key, kKeyLength);
        into[kKeyLength] = digits[row];
        into[kKeyLength + 1] = kCr;
        into[kKeyLength + 2] = kLf;
        return kKeyLength + 3;
    };
#if !defined(ZENTOR_TARGET_DOS)
    // The same test from the line's first bytes alone: where the lines are scanned, the key and
    // the two bytes after it are read as they lie, and the length is never asked for.
    static_assert(kKeyLength + 2 <= kQuickReach, "the key, the byte after it and the CR");
    auto quick = [digits](uint8_t* line) {
        auto noLength = [] { return uint16_t{0}; };
        return standsAfterDigit(line, keyUpperCased(line, noLength), noLength, digits);
    };
#else
    auto quick = [](uint8_t*) { return false; };
#endif
    auto upperCased = [](uint8_t* out, const uint8_t* in, uint16_t count) { copyUpperCaseRun(out, in, count); };
    passBufferedLines(rt, from, to, kMarkedLetter, quick, sort, upperCased);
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
