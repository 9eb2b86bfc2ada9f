// The query run: a run of the core that nobody waits on, ended by throwing.
#include "cli/query_run.h"

#include "app/buffered_rewrite.h"
#include "app/settings_rewrite.h"
#include "strings/string_space.h"

namespace zentor {
namespace {

constexpr uint16_t kQueryRecords = 2;

}  // namespace

void QueryPlatform::exitProgram(uint8_t status) { throw QueryEnd{status}; }

QueryRun::QueryRun(Platform& next, const ClockReading* clock)
    : os(next, clock),
      store(kLargestStringSpace),
      records(new uint8_t[channelStorageBytes(kQueryRecords, kChannelBufferSize)]) {
    initRuntime(rt, os, {store.data(), kLargestStringSpace, records.get(), kQueryRecords, kChannelBufferSize, kFillMost});
    rt.version = next.version();
    // Nobody waits at a key prompt for a query.
    rt.end.inputRedirected = true;
    rt.end.outputRedirected = true;
}

std::string QueryRun::bytesOf(Text text) const {
    return std::string(reinterpret_cast<const char*>(textBytes(rt.strings, text)), textLength(rt.strings, text));
}

std::string QueryRun::rewritten(const std::string& bytes, ScheduleValue upper, ScheduleValue lower) {
    Text line = makeText(rt, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint16_t>(bytes.size()));
    line = rewriteLine(rt, line, upper, lower);
    std::string result = bytesOf(line);
    releaseText(rt.strings, line);
    return result;
}

}  // namespace zentor
