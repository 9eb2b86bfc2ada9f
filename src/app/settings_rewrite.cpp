// The line rewrite: upper-casing, then the two setting keys tested in order on the line.
#include "app/settings_rewrite.h"

#include "fail/runtime.h"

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

void upperCase(uint8_t* bytes, uint16_t length) {
    for (uint16_t i = 0; i < length; ++i)
        if (bytes[i] >= 'a' && bytes[i] <= 'z') bytes[i] = static_cast<uint8_t>(bytes[i] - 0x20);
}

bool beginsWith(Runtime& rt, Text line, const char* key) {
    Text prefix = midText(rt, line, 0, kKeyLength);
    bool same = textEquals(rt.strings, prefix, key, kKeyLength);
    releaseText(rt.strings, prefix);
    return same;
}

Text replacementLine(Runtime& rt, const char* key, ScheduleValue limit) {
    Text digits = limitText(rt, limit);
    uint8_t line[kKeyLength + 8];
    uint16_t digitCount = textLength(rt.strings, digits);
    copyBytes(line, key, kKeyLength);
    copyBytes(line + kKeyLength, textBytes(rt.strings, digits), digitCount);
    releaseText(rt.strings, digits);
    return makeText(rt, line, static_cast<uint16_t>(kKeyLength + digitCount));
}

}  // namespace

Text limitText(Runtime& rt, ScheduleValue limit) {
    // Written with a place for the sign, which a limit never needs, then trimmed of blanks.
    uint8_t bytes[8];
    uint16_t count = 0;
    uint16_t tenths = static_cast<uint16_t>(limit.tenths < 0 ? -limit.tenths : limit.tenths);
    bytes[count++] = limit.tenths < 0 ? '-' : ' ';
    uint16_t whole = tenths / 10;
    if (whole >= 10) bytes[count++] = static_cast<uint8_t>('0' + whole / 10);
    if (whole || tenths % 10 == 0) bytes[count++] = static_cast<uint8_t>('0' + whole % 10);
    if (tenths % 10) {
        bytes[count++] = '.';
        bytes[count++] = static_cast<uint8_t>('0' + tenths % 10);
    }
    Text withSign = makeText(rt, bytes, count);
    uint16_t blanks = 0;
    while (blanks < count && textBytes(rt.strings, withSign)[blanks] == ' ') ++blanks;
    Text text = midText(rt, withSign, blanks, static_cast<uint16_t>(count - blanks));
    releaseText(rt.strings, withSign);
    return text;
}

Text rewriteLine(Runtime& rt, Text line, ScheduleValue upper, ScheduleValue lower) {
    uint16_t length = textLength(rt.strings, line);
    Text current = midText(rt, line, 0, length);
    upperCase(writableBytes(rt.strings, current), length);
    releaseText(rt.strings, line);
    for (const SettingKey& row : kSettingKeys) {
        if (!beginsWith(rt, current, row.key)) continue;
        Text replaced = replacementLine(rt, row.key, row.upperLimit ? upper : lower);
        releaseText(rt.strings, current);
        current = replaced;
    }
    return current;
}

}  // namespace zentor
