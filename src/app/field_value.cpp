// The field value rule: how one or two characters of a schedule line read as a number.
#include "app/field_value.h"
#include "errors/errors.h"
#include "run/runtime.h"
#include "strings/string_space.h"

namespace zentor {
namespace {

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool ignored(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
int16_t digit(uint8_t c) { return static_cast<int16_t>(c - '0'); }

// Pairs that are not read as a value at all: a first character from one set, then a second
// character from the other.
struct MismatchRow {
    const char* firsts;
    const char* seconds;
};
constexpr MismatchRow kMismatches[] = {
    {"-+.", "%&"},
    {"DEde", "%&@"},
};

bool among(uint8_t c, const char* set) {
    for (; *set; ++set)
        if (c == static_cast<uint8_t>(*set)) return true;
    return false;
}

bool mismatch(uint8_t first, uint8_t second) {
    for (const MismatchRow& row : kMismatches)
        if (among(first, row.firsts) && among(second, row.seconds)) return true;
    return false;
}

// A sign, a point or an octal mark before a digit; anything else before a digit gives 0.
int16_t markedDigit(uint8_t mark, uint8_t d) {
    switch (mark) {
    case '-': return static_cast<int16_t>(-digit(d) * 10);
    case '+': return static_cast<int16_t>(digit(d) * 10);
    case '.': return digit(d);
    case '&': return d <= '7' ? static_cast<int16_t>(digit(d) * 10) : 0;
    default: return 0;
    }
}

}  // namespace

ScheduleValue fieldValue(Runtime& rt, Text field) {
    uint8_t kept[2];
    uint8_t count = 0;
    const uint8_t* bytes = textBytes(rt.strings, field);
    uint16_t length = textLength(rt.strings, field);
    for (uint16_t i = 0; i < length && i < 2; ++i)
        if (!ignored(bytes[i])) kept[count++] = bytes[i];

    if (count == 0) return ScheduleValue{};
    uint8_t first = kept[0];
    if (count == 1) return isDigit(first) ? wholeValue(digit(first)) : ScheduleValue{};
    uint8_t second = kept[1];
    if (mismatch(first, second)) raiseError(rt, kTypeMismatch);
    if (isDigit(first)) return wholeValue(isDigit(second) ? static_cast<int16_t>(digit(first) * 10 + digit(second)) : digit(first));
    return isDigit(second) ? ScheduleValue{markedDigit(first, second)} : ScheduleValue{};
}

}  // namespace zentor
