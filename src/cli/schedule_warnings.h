// The warnings about ZENTOR.INI, decided by the run's own rules: its lines as a run reads them,
// each line's hour field by the run's field rule, and each hour's entry by the run's lookup.
#pragma once

#include "cli/schedule_query.h"
#include "cli/warnings.h"
#include "platform/platform.h"

namespace zentor {

// The warnings for the schedule that gives `answers`, whose lines are read through the platform.
// A line that stops the lookup, and a file that cannot be read, end the reading there without a
// warning: --schedule and --check show them.
FileWarnings scheduleWarnings(Platform& os, const DayAnswers& answers);

}  // namespace zentor
