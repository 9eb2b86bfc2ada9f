// Each warning about the schedule: the file's form, an hour field that is no hour, the entries
// that a run uses, and the hours none serves.
#include "cli/schedule_warnings.h"

#include "app/run_sequence.h"
#include "app/schedule_lookup.h"
#include "cli/file_lines.h"
#include "cli/query_run.h"
#include "cli/shown_bytes.h"
#include "cli/shown_numbers.h"
#include "cli/text_form.h"

namespace zentor {
namespace {

constexpr char kOneLine[] =
    "its lines end in LF alone, which ends no line in a DOS text file, so the whole file is one line to a "
    "run: only an entry at its very beginning is ever used; convert it (unix2dos ZENTOR.INI) or save it in "
    "the editor's DOS (CR LF) format";
constexpr char kLfWithin[] =
    "holds an LF alone, which ends no line in a DOS text file: what follows it is part of this line to a "
    "run, not an entry of its own; end each line with CR LF (unix2dos ZENTOR.INI)";

std::string limitText(ScheduleValue limit) { return std::to_string(limit.tenths / 10); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHourOfDay(ScheduleValue value) {
    for (int16_t hour = 0; hour < kHoursOfDay; ++hour)
        if (value == wholeValue(hour)) return true;
    return false;
}

// The line's hour field, characters 1 and 2, is read as no hour of the day: the line is never used.
void warnOfHourField(Runtime& rt, Text line, const std::string& bytes, uint32_t number, FileWarnings& warnings) {
    Text field = midText(rt, line, 0, 2);
    ScheduleValue hour = fieldValue(rt, field);
    releaseText(rt.strings, field);
    // The run's rule for a comment: a line that is an entry for no value of its own hour field.
    if (!scheduleLineEntry(rt, line, hour).found || isHourOfDay(hour)) return;
    warnings.addLine(kScheduleFile, number,
                     "its hour field \"" + shownBytes(bytes.substr(0, 2)) +
                         "\" (characters 1 and 2, all that a run reads as the hour) is no hour from 00 "
                         "to 23, so a run never uses the line; write the hour as two digits, then the "
                         "upper and the lower limit");
}

// The file's form: an LF within a line, and a byte-order mark at its start. A UTF-16 file is told
// of once: the LF of each of its line ends follows a NUL, so every line after its first begins
// with an LF.
struct Form {
    ByteOrderMark mark = ByteOrderMark::None;
    bool firstHoldsLf = false;
};

void warnOfLf(const std::string& bytes, uint32_t number, Form& form, FileWarnings& warnings) {
    if (number == 1) form.mark = markAtStart(bytes);
    if (form.mark == ByteOrderMark::Utf16 || !holdsLf(bytes)) return;
    // Whether the whole file is this one line is known at its end.
    if (number == 1) {
        form.firstHoldsLf = true;
        return;
    }
    warnings.addLine(kScheduleFile, number, kLfWithin);
}

// The mark's hour field, the mark itself, is 0 by the field rule and no "#": line 1 is always the
// entry for hour 00, and it says so in place of the warnings about an entry.
bool isMarkedEntry(const Form& form, const HourAnswer& answer) {
    return form.mark != ByteOrderMark::None && answer.outcome == HourOutcome::Entry && answer.line == 1;
}

std::string markedEntry(const Form& form, const HourAnswer& hour0) {
    if (!isMarkedEntry(form, hour0)) return "";
    return "the entry for hour 00, with limits " + limitText(hour0.entry.upper) + " and " +
           limitText(hour0.entry.lower) + ", whatever hour follows the mark";
}

void warnOfMark(const Form& form, const HourAnswer& hour0, FileWarnings& warnings) {
    std::string entry = markedEntry(form, hour0);
    if (form.mark == ByteOrderMark::Utf8)
        warnings.addLine(kScheduleFile, 1,
                         "begins with a UTF-8 byte-order mark, which a run reads as part of the line: its hour "
                         "field is the mark" +
                             (entry.empty() ? std::string() : ", so the line is " + entry) +
                             "; save the file without the mark (as ASCII text, or UTF-8 without a BOM)");
    if (form.mark == ByteOrderMark::Utf16)
        warnings.form.push_back({kScheduleFile, 0,
                                 "is UTF-16 text: a run drops its NUL bytes and reads the byte-order mark as part of "
                                 "line 1" +
                                     (entry.empty() ? std::string() : ", which is then " + entry) +
                                     ", and every later line begins with an LF, which shifts its fields by a "
                                     "character; save it as ASCII text with CR LF line ends"});
}

// True where the whole file is one line, for its LF line ends.
bool warnOfFirstLineEnds(const Form& form, const LinesRead& read, FileWarnings& warnings) {
    if (!form.firstHoldsLf) return false;
    bool oneLine = read.end == LinesEnd::Whole && read.line == 1;
    if (oneLine)
        warnings.form.push_back({kScheduleFile, 0, kOneLine});
    else
        warnings.addLine(kScheduleFile, 1, kLfWithin);
    return oneLine;
}

// The entry that a run at the hour uses.
struct LimitField {
    size_t at;
    const char* name;
};
constexpr LimitField kLimitFields[] = {{2, "upper limit, character 3,"}, {3, "lower limit, character 4,"}};

void warnOfEntry(int16_t hour, const HourAnswer& answer, std::vector<Warning>& warnings) {
    const std::string& text = answer.text;
    auto warn = [&](const std::string& what) { warnings.push_back({kScheduleFile, answer.line, what}); };
    bool number = false;
    for (size_t i = 0; i < 2 && i < text.size(); ++i) number = number || isDigit(text[i]);
    // A line that is no entry by intent says so alone: its limits are no limits either.
    if (hour == 0 && !number) {
        warn("is read as the entry for hour 00, with limits " + limitText(answer.entry.upper) + " and " +
             limitText(answer.entry.lower) +
             ", as its characters 1 and 2 hold no number (an empty line or a heading is an entry too); begin it with "
             "# to make it a comment, or remove it");
        return;
    }
    bool digits = true;
    for (const LimitField& field : kLimitFields) {
        if (field.at < text.size() && isDigit(text[field.at])) continue;
        digits = false;
        std::string what =
            field.at < text.size() ? "\"" + shownBytes(text.substr(field.at, 1)) + "\", is no digit" : "is missing";
        warn(std::string("its ") + field.name + " " + what + ": a run reads it as 0; write a digit from 0 to 9 there");
    }
    // A limit read as 0 is told of above, not again as one below the other.
    if (digits && answer.entry.upper.tenths < answer.entry.lower.tenths)
        warn("its upper limit is below its lower limit: a run writes " + answer.upperLine + " and " + answer.lowerLine +
             " as they stand; write the upper limit in character 3, the lower in character 4");
}

// The hours whose lookup finds no entry, as ranges: "01-06, 08". In a file that is one line the
// entries may well be there, and it is its line ends that want fixing.
void warnOfHoursWithout(const DayAnswers& answers, bool oneLine, FileWarnings& warnings) {
    std::string hours;
    int count = 0;
    for (int16_t hour = 0; hour < kHoursOfDay; ++hour) {
        if (answers[hour].outcome != HourOutcome::NoEntry) continue;
        ++count;
        bool after = hour > 0 && answers[hour - 1].outcome == HourOutcome::NoEntry;
        bool before = hour + 1 < kHoursOfDay && answers[hour + 1].outcome == HourOutcome::NoEntry;
        if (!after)
            hours += (hours.empty() ? "" : ", ") + shownTwoDigits(static_cast<unsigned>(hour));
        else if (!before)
            hours += "-" + shownTwoDigits(static_cast<unsigned>(hour));
    }
    if (count == 0) return;
    warnings.whole.push_back({kScheduleFile, 0,
                              (count == kHoursOfDay ? std::string("no entry for any hour")
                                                    : std::string("no entry for hour") + (count > 1 ? "s " : " ") + hours) +
                                  ": a run then finds none and leaves HALYX.INI as it is; " +
                                  (oneLine ? "end each line with CR LF, as above" :
                                             "add a line for each hour whose limits are to be set")});
}

}  // namespace

FileWarnings scheduleWarnings(Platform& os, const DayAnswers& answers) {
    FileWarnings warnings;
    for (const HourAnswer& answer : answers)
        if (answer.outcome == HourOutcome::Fails) return warnings;
    QueryRun run(os, nullptr);
    Form form;
    LinesRead read = readLines(run, kScheduleFile, kSiteOpenSchedule, kSiteLookup, [&](Text line, uint32_t number) {
        std::string bytes = run.bytesOf(line);
        warnOfLf(bytes, number, form, warnings);
        warnOfHourField(run.rt, line, bytes, number, warnings);
        return true;
    });
    warnOfMark(form, answers[0], warnings);
    bool oneLine = warnOfFirstLineEnds(form, read, warnings);
    // The entries a run uses, at most one for each hour, after those of the line's form.
    for (int16_t hour = 0; hour < kHoursOfDay; ++hour)
        if (answers[hour].outcome == HourOutcome::Entry && !isMarkedEntry(form, answers[hour]))
            warnOfEntry(hour, answers[hour], warnings.lines);
    warnOfHoursWithout(answers, oneLine, warnings);
    return warnings;
}

}  // namespace zentor
