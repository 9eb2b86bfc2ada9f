// The hourly schedule: the hour from the clock, and the first entry of ZENTOR.INI for that hour.
#pragma once

#include <stdint.h>

#include "run/text.h"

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

struct ScheduleEntry {
    bool found = false;
    ScheduleValue upper;
    ScheduleValue lower;
};

// Reads the clock once; the hour of the time rounded to the nearest second.
ScheduleValue scheduleHour(Runtime& rt);

// The value of a field of at most two characters; raises 13 for the few it cannot read.
ScheduleValue fieldValue(Runtime& rt, Text field);

// What one line of the schedule gives for the hour: an entry, with its limits, when the line is
// no comment and its hour field equals the hour. Raises 13 for a field it cannot read.
ScheduleEntry scheduleLineEntry(Runtime& rt, Text line, ScheduleValue hour);

// Reads the channel up to the first entry whose hour field equals the hour, and no further.
ScheduleEntry scheduleLookup(Runtime& rt, ScheduleValue hour, uint16_t channel);

}  // namespace zentor
