// Each query is a run of the core of its own (query_run.h), so that the next query can follow;
// it keeps the report a failure prints.
#include "cli/schedule_query.h"

#include "app/run_sequence.h"
#include "app/schedule_hour.h"
#include "app/setting_keys.h"
#include "cli/file_lines.h"
#include "cli/query_run.h"

namespace zentor {
namespace {

// The query failed as a run would: its report.
HourAnswer failed(ErrorNumber error, const std::string& report) {
    HourAnswer answer;
    answer.outcome = HourOutcome::Fails;
    answer.error = error;
    answer.report = report;
    return answer;
}

}  // namespace

HourAnswer queryHour(Platform& os, ScheduleValue hour) {
    QueryRun run(os, nullptr);
    HourAnswer answer;
    // Where a run would be when each step fails, so that a report reads as a run's.
    LinesRead read = readLines(run, kScheduleFile, kSiteOpenSchedule, kSiteLookup, [&](Text line, uint32_t) {
        answer.text = run.bytesOf(line);
        answer.entry = scheduleLineEntry(run.rt, line, hour);
        return !answer.entry.found;
    });
    answer.line = read.line;
    answer.error = read.error;
    switch (read.end) {
    case LinesEnd::Whole:
        return HourAnswer{};
    case LinesEnd::Fails:
        return failed(read.error, read.report);
    // A line that cannot be read whole stops the lookup there, as a field that is no number
    // does: the file was opened, and the hours whose entry comes before the line have theirs.
    case LinesEnd::Stops:
        answer.outcome = HourOutcome::Stops;
        return answer;
    case LinesEnd::Unreadable:
        answer.outcome = HourOutcome::Unreadable;
        return answer;
    case LinesEnd::Left:
        break;
    }
    answer.outcome = HourOutcome::Entry;
    bool ended = run.ends([&] {
        for (const SettingKey& key : kSettingKeys)
            (key.upperLimit ? answer.upperLine : answer.lowerLine) = run.rewritten(key.text, answer.entry.upper, answer.entry.lower);
    });
    return ended ? failed(run.rt.end.currentError, run.os.console) : answer;
}

DayAnswers everyHour(Platform& os) {
    DayAnswers answers;
    for (int16_t hour = 0; hour < kHoursOfDay; ++hour) answers[hour] = queryHour(os, wholeValue(hour));
    return answers;
}

ScheduleValue hourAt(Platform& os, const ClockReading& at) {
    QueryRun run(os, &at);
    return scheduleHour(run.rt);
}

}  // namespace zentor
