// What the Linux program does for each of its options but the plain run.
#pragma once

#include <functional>
#include <string>

#include "cli/options.h"
#include "errors/error_numbers.h"
#include "platform/platform.h"
#include "run/runtime.h"

namespace zentor {

// The DOS handles of standard output and standard error, which the options answer on.
constexpr uint16_t kStandardOutput = 1;
constexpr uint16_t kStandardError = 2;

// The line that explains the failure a run reported, from what the host kept of it.
using FailureExplainer = std::string (*)(ErrorNumber reported);

// --check: the run, writing nothing, then what it would have done, in the storage a run would
// have, or after a failure's report, the explainer's line. Returns only when start-up sends the
// program back to the system at once.
int checkRun(Platform& host, const Options& options, const RunStorage& storage, FailureExplainer explain);

// --schedule: the entry for each hour; the exit status.
int listSchedule(Platform& host);

// Writes the bytes to standard output (or error) through the platform, so that they follow what
// the program has written to the console.
void printOut(Platform& host, const std::string& text, uint16_t handle = kStandardOutput);

// Prints on standard error what `make()` gives: the warnings, an explanation. They change neither
// an option's answer nor its status: where memory runs out for them, nothing is printed, and there
// is no report.
void printBeside(Platform& host, const std::function<std::string()>& make);

}  // namespace zentor
