// The run sequence: the clock hour, the schedule lookup, the rewrite loop and the replacement.
#include "app/run_sequence.h"

#include "app/buffered_rewrite.h"
#include "app/run_ends.h"
#include "app/schedule_hour.h"
#include "app/schedule_lookup.h"
#include "app/settings_rewrite.h"
#include "app/start_up.h"
#include "errors/errors.h"
#include "io/channels.h"
#include "run/runtime.h"

namespace zentor {
namespace {

constexpr uint16_t kReadChannel = 1;
constexpr uint16_t kWriteChannel = 2;

// Every operation of the run is called through here, so a failure inside it carries the
// location of this call in the run sequence; what the operation gives is given back.
template <class Operation>
ZENTOR_OWN_FRAME auto at(Runtime& rt, CallSite site, Operation operation) {
    rt.location = ZENTOR_CALL_SITE_LOCATION(site);
    return operation();
}

}  // namespace

void runSequence(Runtime& rt) {
    // The only clock reading, before any file is touched.
    ScheduleValue hour = scheduleHour(rt);

    at(rt, kSiteOpenSchedule, [&] { openChannel(rt, kScheduleFile, kReadChannel, ChannelMode::Input); });
    ScheduleEntry entry = at(rt, kSiteLookup, [&] { return scheduleLookup(rt, hour, kReadChannel); });
    if (!entry.found) {
        // No entry for the hour: the run ends here, with the settings file untouched.
        at(rt, kSiteCloseAllNoEntry, [&] { closeAllChannels(rt); });
        at(rt, kSiteEndNoEntry, [&] { endRun(rt); });
        unreachable();
    }
    at(rt, kSiteCloseSchedule, [&] { closeChannel(rt, kReadChannel); });

    at(rt, kSiteOpenSettings, [&] { openChannel(rt, kSettingsFile, kReadChannel, ChannelMode::Input); });
    at(rt, kSiteOpenSwap, [&] { openChannel(rt, kSwapFile, kWriteChannel, ChannelMode::Output); });
    for (;;) {
        // Most lines go straight from buffer to buffer, as many as can; the steps below take the
        // next line, which cannot. What can fail there is a write-out, as it could in writeLine.
        at(rt, kSiteWriteLine, [&] { rewriteBufferedLines(rt, kReadChannel, kWriteChannel, entry.upper, entry.lower); });
        if (at(rt, kSiteAtEnd, [&] { return channelAtEnd(rt, kReadChannel); })) break;
        // Each line is written before the next is read, so nothing of the file is held but it.
        // A line that the buffers carry whole into the next fill goes back to the steps above.
        LineTaken taken = at(rt, kSiteReadLine, [&] { return readLineOrCarry(rt, kReadChannel); });
        if (taken.carried) continue;
        Text line = taken.line;
        line = at(rt, kSiteRewrite, [&] { return rewriteLine(rt, line, entry.upper, entry.lower); });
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
