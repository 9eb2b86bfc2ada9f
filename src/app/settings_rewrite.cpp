// The line rewrite: upper-casing, then the two setting keys tested in order on the line.
#include "app/settings_rewrite.h"

#include "app/setting_keys.h"
#include "run/runtime.h"
#include "strings/string_space.h"
#include "strings/upper_case.h"

namespace zentor {
namespace {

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
    if (digitCount > sizeof line - kKeyLength) digitCount = sizeof line - kKeyLength;  // never more than one digit
    copyBytes(line, key, kKeyLength);
    copyBytes(line + kKeyLength, textBytes(rt.strings, digits), digitCount);
    releaseText(rt.strings, digits);
    return makeText(rt, line, static_cast<uint16_t>(kKeyLength + digitCount));
}

}  // namespace

Text rewriteLine(Runtime& rt, Text line, ScheduleValue upper, ScheduleValue lower) {
    // The upper-cased copy is made beside the line, and then takes its place.
    uint16_t length = textLength(rt.strings, line);
    Text current = newText(rt, length);
    copyUpperCase(writableBytes(rt.strings, current), textBytes(rt.strings, line), length);
    releaseText(rt.strings, line);
    for (const SettingKey& row : kSettingKeys) {
        if (!beginsWith(rt.strings, current, row.text)) continue;
        Text replaced = replacementLine(rt, row.text, limitOf(row, upper, lower));
        releaseText(rt.strings, current);
        current = replaced;
    }
    return current;
}

}  // namespace zentor
