// The run sequence: the clock hour, the schedule lookup, the rewrite loop and the replacement.
#include "app/run_sequence.h"

#include "app/hourly_schedule.h"
#include "app/settings_rewrite.h"
#include "fail/failure.h"
#include "fail/runtime.h"
#include "io/channels.h"

namespace zentor {
namespace {

constexpr uint16_t kReadChannel = 1;
constexpr uint16_t kWriteChannel = 2;

// Every operation of the run is called through here, so a failure inside it carries the
// location of this call in the run sequence.
template <class Operation>
ZENTOR_OWN_FRAME void at(Runtime& rt, CallSite site, Operation operation) {
    rt.location = FailureLocation{ZENTOR_CALLER_SEGMENT(kFixedSegment), ZENTOR_CALLER_OFFSET(site)};
    operation();
}

}  // namespace

void runSequence(Runtime& rt) {
    // The only clock reading, before any file is touched.
    ScheduleValue hour = scheduleHour(rt);

    at(rt, kSiteOpenSchedule, [&] { openChannel(rt, kScheduleFile, kReadChannel, ChannelMode::Input); });
    ScheduleEntry entry;
    at(rt, kSiteLookup, [&] { entry = scheduleLookup(rt, hour, kReadChannel); });
    if (!entry.found) {
        at(rt, kSiteCloseAllNoEntry, [&] { closeAllChannels(rt); });
        at(rt, kSiteEndNoEntry, [&] { endRun(rt); });
    }
    at(rt, kSiteCloseSchedule, [&] { closeChannel(rt, kReadChannel); });

    at(rt, kSiteOpenSettings, [&] { openChannel(rt, kSettingsFile, kReadChannel, ChannelMode::Input); });
    at(rt, kSiteOpenSwap, [&] { openChannel(rt, kSwapFile, kWriteChannel, ChannelMode::Output); });
    for (;;) {
        // Most lines go straight from buffer to buffer; the steps below take every other. What
        // can fail there is a write-out, as it could in writeLine.
        uint16_t passed = 0;
        at(rt, kSiteWriteLine, [&] { passed = rewriteBufferedLines(rt, kReadChannel, kWriteChannel); });
        if (passed) continue;
        int16_t atEnd = 0;
        at(rt, kSiteAtEnd, [&] { atEnd = channelAtEnd(rt, kReadChannel); });
        if (atEnd) break;
        // Each line is written before the next is read, so nothing of the file is held but it.
        Text line;
        at(rt, kSiteReadLine, [&] { line = readLine(rt, kReadChannel); });
        at(rt, kSiteRewrite, [&] { line = rewriteLine(rt, line, entry.upper, entry.lower); });
        at(rt, kSiteWriteLine, [&] { writeLine(rt, kWriteChannel, line); });
        releaseText(rt.strings, line);
    }

    at(rt, kSiteCloseAll, [&] { closeAllChannels(rt); });
    at(rt, kSiteDelete, [&] { deleteFiles(rt, kSettingsFile); });
    at(rt, kSiteRename, [&] { renameFile(rt, kSwapFile, kSettingsFile); });
    at(rt, kSiteEnd, [&] { endRun(rt); });
    unreachable();
}

int programEntry(Runtime& rt) {
    if (!startUp(rt)) return 0;
    runSequence(rt);
}

}  // namespace zentor
