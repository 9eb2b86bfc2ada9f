// --schedule: for each hour, the lookup a run at that hour makes, each on a run of its own; then
// the warnings about the schedule.
#include <string>

#include "cli/run_modes.h"
#include "cli/schedule_query.h"
#include "cli/schedule_warnings.h"
#include "cli/shown_bytes.h"
#include "cli/shown_numbers.h"
#include "errors/errors.h"

namespace zentor {

int listSchedule(Platform& host) {
    std::string out;
    DayAnswers answers = everyHour(host);
    for (int16_t hour = 0; hour < kHoursOfDay; ++hour) {
        const HourAnswer& answer = answers[hour];
        out += shownTwoDigits(static_cast<unsigned>(hour)) + "  ";
        switch (answer.outcome) {
        case HourOutcome::Entry:
            out += "line " + std::to_string(answer.line) + ": " + shownBytes(answer.text) + "  (" + answer.upperLine +
                   ", " + answer.lowerLine + ")\n";
            break;
        case HourOutcome::NoEntry:
            out += "no entry\n";
            break;
        case HourOutcome::Stops:
            out += "line " + std::to_string(answer.line) + ": " + shownBytes(answer.text) + "  stops the run: " +
                   errorText(answer.error) + "\n";
            break;
        case HourOutcome::Unreadable:
            // The line is not shown: it is the very line that could not be read.
            out += "line " + std::to_string(answer.line) + "  stops the run: " + errorText(answer.error) + "\n";
            break;
        case HourOutcome::Fails:
            // The file cannot be opened or closed: as a run would, the report alone.
            printOut(host, answer.report);
            return 255;
        }
    }
    printOut(host, out);
    printBeside(host, [&] { return warningLines(scheduleWarnings(host, answers)); });
    return 0;
}

}  // namespace zentor
