// The two keys of HALYX.INI that a run sets, each with the entry's limit that follows it: the one
// table of them, for the line rewrite, the buffered rewrite and the options.
#pragma once

#include <stdint.h>

#include "app/field_value.h"

namespace zentor {

constexpr uint16_t kKeyLength = 12;

struct SettingKey {
    char text[kKeyLength + 1];
    bool upperLimit;  // which of the entry's two limits is written after the key
};

// The keys differ in their second and third bytes, so a line matches at most one.
inline constexpr SettingKey kSettingKeys[] = {
    {"MAXMAXFRAME=", true},
    {"MINMAXFRAME=", false},
};
constexpr unsigned kSettingKeyCount = sizeof kSettingKeys / sizeof kSettingKeys[0];

// The limit that follows the key.
constexpr ScheduleValue limitOf(const SettingKey& row, ScheduleValue upper, ScheduleValue lower) {
    return row.upperLimit ? upper : lower;
}

// A limit is the value of one character: a whole number from 0 to 9, written as one digit.
constexpr uint8_t limitDigit(ScheduleValue limit) { return static_cast<uint8_t>('0' + limit.tenths / 10); }

}  // namespace zentor
