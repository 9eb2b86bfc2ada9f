// The schedule lookup: the first entry of ZENTOR.INI for the hour, and the limits it gives.
#pragma once

#include <stdint.h>

#include "app/field_value.h"
#include "run/string_space_layout.h"

namespace zentor {

struct Runtime;

struct ScheduleEntry {
    bool found = false;
    ScheduleValue upper;
    ScheduleValue lower;
};

// What one line of the schedule gives for the hour: an entry, with its limits, when the line is
// no comment and its hour field equals the hour. Raises 13 for a field it cannot read. The one
// step of every lookup, the run's and the options'.
ScheduleEntry scheduleLineEntry(Runtime& rt, Text line, ScheduleValue hour);

// Reads the channel up to the first entry whose hour field equals the hour, and no further.
ScheduleEntry scheduleLookup(Runtime& rt, ScheduleValue hour, uint16_t channel);

}  // namespace zentor
