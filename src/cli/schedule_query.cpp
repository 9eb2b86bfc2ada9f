// Each query is a run of the core of its own on a platform that ends it by throwing instead of
// exiting, so that the next query can follow; it keeps the report a failure prints.
#include "cli/schedule_query.h"

#include <memory>
#include <vector>

#include "app/run_sequence.h"
#include "app/settings_rewrite.h"
#include "cli/passing_platform.h"
#include "io/channels.h"
#include "run/runtime.h"
#include "strings/string_space.h"

namespace zentor {
namespace {

constexpr uint16_t kChannel = 1;
constexpr uint16_t kQueryRecords = 2;

struct QueryEnd {
    uint8_t status;
};

class QueryPlatform final : public PassingPlatform {
public:
    QueryPlatform(Platform& next, const ClockReading* clock) : PassingPlatform(next), clock_(clock) {}
    ClockReading readClock() override { return clock_ ? *clock_ : next_.readClock(); }
    void consoleOutput(uint8_t character) override { console.push_back(static_cast<char>(character)); }
    uint8_t flushKeyboard(uint8_t) override { return 0; }
    [[noreturn]] void exitProgram(uint8_t status) override { throw QueryEnd{status}; }

    std::string console;

private:
    const ClockReading* clock_;
};

struct QueryRun {
    QueryPlatform os;
    std::vector<uint8_t> store;
    // Records are large, and a query opens one file: they are left as they are, for the run sets
    // what it uses of a record as it opens a channel.
    std::unique_ptr<ChannelRecord[]> records;
    Runtime rt;

    QueryRun(Platform& next, const ClockReading* clock)
        : os(next, clock), store(kLargestStringSpace), records(new ChannelRecord[kQueryRecords]) {
        initRuntime(rt, os, store.data(), kLargestStringSpace, records.get(), kQueryRecords);
        rt.version = next.version();
        // Nobody waits at a key prompt for a query.
        rt.end.inputRedirected = true;
        rt.end.outputRedirected = true;
    }

    std::string bytesOf(Text text) const {
        return std::string(reinterpret_cast<const char*>(textBytes(rt.strings, text)), textLength(rt.strings, text));
    }

    // Runs a step of the query; true when it ended the query's run.
    template <class Step>
    bool ends(Step step) {
        try {
            step();
            return false;
        } catch (const QueryEnd&) {
            return true;
        }
    }

    // The lookup stopped at the answer's line by what ended the run there.
    HourAnswer stopped(HourAnswer answer, HourOutcome outcome) const {
        answer.outcome = outcome;
        answer.error = rt.end.currentError;
        return answer;
    }

    // The query failed as a run would: its report.
    HourAnswer failed() const {
        HourAnswer answer;
        answer.outcome = HourOutcome::Fails;
        answer.error = rt.end.currentError;
        answer.report = os.console;
        return answer;
    }

    // The line a run writes for a line that begins with the key.
    std::string limitLine(const char* key, const ScheduleEntry& entry) {
        Text line = makeText(rt, reinterpret_cast<const uint8_t*>(key), static_cast<uint16_t>(__builtin_strlen(key)));
        line = rewriteLine(rt, line, entry.upper, entry.lower);
        std::string bytes = bytesOf(line);
        releaseText(rt.strings, line);
        return bytes;
    }
};

}  // namespace

HourAnswer queryHour(Platform& os, ScheduleValue hour) {
    QueryRun run(os, nullptr);
    Runtime& rt = run.rt;
    HourAnswer answer;
    // Where a run would be when each step fails, so that a report reads as a run's.
    rt.location = FailureLocation{0x0000, kSiteOpenSchedule};
    if (run.ends([&] { openChannel(rt, kScheduleFile, kChannel, ChannelMode::Input); })) return run.failed();
    rt.location = FailureLocation{0x0000, kSiteLookup};
    for (;;) {
        ++answer.line;
        bool atEnd = false;
        Text line = kEmptyText;
        // A line that cannot be read whole stops the lookup there, as a field that is no number
        // does: the file was opened, and the hours whose entry comes before the line have theirs.
        bool unread = run.ends([&] {
            atEnd = channelAtEnd(rt, kChannel);
            if (!atEnd) line = readLine(rt, kChannel);
        });
        if (unread) return run.stopped(answer, HourOutcome::Unreadable);
        if (atEnd) break;
        answer.text = run.bytesOf(line);
        ScheduleEntry entry;
        if (run.ends([&] { entry = scheduleLineEntry(rt, line, hour); })) return run.stopped(answer, HourOutcome::Stops);
        releaseText(rt.strings, line);
        if (entry.found) {
            answer.outcome = HourOutcome::Entry;
            bool ended = run.ends([&] {
                answer.upperLine = run.limitLine("MAXMAXFRAME=", entry);
                answer.lowerLine = run.limitLine("MINMAXFRAME=", entry);
                closeAllChannels(rt);
            });
            return ended ? run.failed() : answer;
        }
    }
    if (run.ends([&] { closeAllChannels(rt); })) return run.failed();
    return HourAnswer{};
}

ScheduleValue hourAt(Platform& os, const ClockReading& at) {
    QueryRun run(os, &at);
    return scheduleHour(run.rt);
}

}  // namespace zentor
