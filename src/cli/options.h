// The Linux program's command line: no option is a run; the options ask instead.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "platform/platform.h"

namespace zentor {

enum class Mode : uint8_t { Run, Help, Version, Check, Schedule, Wrong };

struct Options {
    Mode mode = Mode::Run;
    bool atGiven = false;
    ClockReading at;  // with --at: the time of day that --check takes instead of the clock's
    // With -C or --directory: the directories to enter, each from the one before, as make -C
    // enters them, before anything else is done.
    std::vector<const char*> directories;
    // With Mode::Wrong, for the one-line usage error: what is wrong, or the option not known.
    const char* wrong = nullptr;
    const char* unknown = nullptr;
};

// Reads the arguments. One that does not begin with "-" is ignored, as the DOS program ignores
// its command line, and so is every argument after "--".
Options readOptions(int argc, char** argv);

extern const char kUsage[];

// The one line for a wrong command line, for standard error.
void usageError(const Options& options, char* line, size_t size);

}  // namespace zentor
