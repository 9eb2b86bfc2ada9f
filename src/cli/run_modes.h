// What the Linux program does for each of its options but the plain run.
#pragma once

#include <string>

#include "cli/options.h"
#include "platform/platform.h"

namespace zentor {

// --check: the run, writing nothing, then what it would have done. Returns only when start-up
// sends the program back to the system at once.
int checkRun(Platform& host, const Options& options);

// --schedule: the entry for each hour; the exit status.
int listSchedule(Platform& host);

// Writes the bytes to standard output through the platform, so that they follow what the
// program has written to the console.
void printOut(Platform& host, const std::string& text);

}  // namespace zentor
