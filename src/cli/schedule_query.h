// What the schedule gives for an hour, found by the core's own lookup rules, line by line, on a
// run of its own that changes nothing: for --schedule, and for the entry that --check shows.
#pragma once

#include <stdint.h>

#include <array>
#include <string>

#include "app/schedule_lookup.h"
#include "errors/error_numbers.h"
#include "platform/platform.h"

namespace zentor {

// Stops: a line's field stopped the lookup; Unreadable: a line could not be read whole.
enum class HourOutcome : uint8_t { Entry, NoEntry, Stops, Unreadable, Fails };

struct HourAnswer {
    HourOutcome outcome = HourOutcome::NoEntry;
    uint32_t line = 0;      // Entry, Stops, Unreadable: the line's number in ZENTOR.INI, from 1
    std::string text;       // Entry, Stops: the line as read, without its line end
    ScheduleEntry entry;    // Entry: the limits as the run reads them
    std::string upperLine;  // Entry: the two lines that a run writes for the limits
    std::string lowerLine;
    ErrorNumber error = kNoFailure;  // Stops, Unreadable: what stopped the lookup there; Fails: the error
    std::string report;              // Fails: the report a run gives, as it would print it
};

// The lookup for the hour in ZENTOR.INI, through the platform, which it only reads. A field that
// is no number stops it at its line, and so does a failure while the line is read (a line of
// 32,767 bytes or more, a read error); a file that cannot be opened fails it, and so does one
// that cannot be closed.
HourAnswer queryHour(Platform& os, ScheduleValue hour);

// The hours of the day, 00 to 23, and the answer for each.
constexpr int16_t kHoursOfDay = 24;
using DayAnswers = std::array<HourAnswer, kHoursOfDay>;
DayAnswers everyHour(Platform& os);

// The hour that a run at the time of day would look up.
ScheduleValue hourAt(Platform& os, const ClockReading& at);

}  // namespace zentor
