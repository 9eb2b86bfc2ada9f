// What the Linux program does for each of its options but the plain run.
#pragma once

#include <string>

#include "cli/options.h"
#include "platform/platform.h"
#include "run/channel_table.h"

namespace zentor {

// The DOS handles of standard output and standard error, which the options answer on.
constexpr uint16_t kStandardOutput = 1;
constexpr uint16_t kStandardError = 2;

// The storage a run of the core is given: its string space and its channel records.
struct RunStorage {
    uint8_t* store;
    uint16_t storeSize;
    ChannelRecord* records;
    uint16_t recordCount;
};

// --check: the run, writing nothing, then what it would have done, in the storage a run would
// have. Returns only when start-up sends the program back to the system at once.
int checkRun(Platform& host, const Options& options, const RunStorage& storage);

// --schedule: the entry for each hour; the exit status.
int listSchedule(Platform& host);

// Writes the bytes to standard output (or error) through the platform, so that they follow what
// the program has written to the console.
void printOut(Platform& host, const std::string& text, uint16_t handle = kStandardOutput);

}  // namespace zentor
