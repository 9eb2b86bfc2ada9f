// A number read from a field of the schedule, and the rule by which a field reads as one.
#pragma once

#include <stdint.h>

#include "run/string_space_layout.h"

namespace zentor {

struct Runtime;

// A number read from the schedule. The values that occur are whole numbers from -9 to 99 and
// tenths from 0.0 to 0.9, so tenths hold each one exactly and compare as single-precision
// values would, without floating-point hardware.
struct ScheduleValue {
    int16_t tenths = 0;
};
inline bool operator==(ScheduleValue a, ScheduleValue b) { return a.tenths == b.tenths; }
constexpr ScheduleValue wholeValue(int16_t n) { return ScheduleValue{static_cast<int16_t>(n * 10)}; }

// The value of a field of at most two characters; raises 13 for the few it cannot read.
ScheduleValue fieldValue(Runtime& rt, Text field);

}  // namespace zentor
