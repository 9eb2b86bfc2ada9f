// The schedule lookup: the first line of the schedule file whose hour field equals the hour.
#include "app/schedule_lookup.h"
#include "io/channels.h"
#include "run/runtime.h"
#include "strings/string_space.h"

namespace zentor {
namespace {

// A field of the line, as a text of its own, read as a value.
ScheduleValue fieldAt(Runtime& rt, Text line, uint16_t start, uint16_t count) {
    Text field = midText(rt, line, start, count);
    ScheduleValue value = fieldValue(rt, field);
    releaseText(rt.strings, field);
    return value;
}

bool isComment(Runtime& rt, Text line) {
    Text first = midText(rt, line, 0, 1);
    bool comment = textEquals(rt.strings, first, "#", 1);
    releaseText(rt.strings, first);
    return comment;
}

}  // namespace

ScheduleEntry scheduleLineEntry(Runtime& rt, Text line, ScheduleValue hour) {
    if (isComment(rt, line) || !(fieldAt(rt, line, 0, 2) == hour)) return ScheduleEntry{};
    return ScheduleEntry{true, fieldAt(rt, line, 2, 1), fieldAt(rt, line, 3, 1)};
}

ScheduleEntry scheduleLookup(Runtime& rt, ScheduleValue hour, uint16_t channel) {
    while (!channelAtEnd(rt, channel)) {
        Text line = readLine(rt, channel);
        ScheduleEntry entry = scheduleLineEntry(rt, line, hour);
        releaseText(rt.strings, line);
        if (entry.found) return entry;
    }
    return ScheduleEntry{};
}

}  // namespace zentor
