// The hour a run looks up in the schedule, from the clock.
#pragma once

#include "app/field_value.h"

namespace zentor {

struct Runtime;

// Reads the clock once; the hour of the time rounded to the nearest second.
ScheduleValue scheduleHour(Runtime& rt);

}  // namespace zentor
