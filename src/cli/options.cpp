// The options, by one table, and the time of day that --at gives.
#include "cli/options.h"

#include <stdio.h>
#include <string.h>

namespace zentor {
namespace {

struct OptionRow {
    const char* name;
    Mode mode;
};

constexpr OptionRow kOptions[] = {
    {"--help", Mode::Help},     {"-h", Mode::Help},          {"--version", Mode::Version}, {"-V", Mode::Version},
    {"--check", Mode::Check},   {"-n", Mode::Check},         {"--dry-run", Mode::Check},   {"--schedule", Mode::Schedule},
};

// Two digits below the limit, as HH, MM or SS are written.
bool twoDigits(const char* at, uint8_t limit, uint8_t& value) {
    if (at[0] < '0' || at[0] > '9' || at[1] < '0' || at[1] > '9') return false;
    value = static_cast<uint8_t>((at[0] - '0') * 10 + (at[1] - '0'));
    return value < limit;
}

// HH:MM or HH:MM:SS.
bool readTime(const char* text, ClockReading& at) {
    size_t length = strlen(text);
    if (length != 5 && length != 8) return false;
    if (!twoDigits(text, 24, at.hours) || text[2] != ':' || !twoDigits(text + 3, 60, at.minutes)) return false;
    at.seconds = 0;
    at.hundredths = 0;
    return length == 5 || (text[5] == ':' && twoDigits(text + 6, 60, at.seconds));
}

Options wrong(const char* what) {
    Options options;
    options.mode = Mode::Wrong;
    options.wrong = what;
    return options;
}

}  // namespace

const char kUsage[] =
    "Usage: zentor [--check [--at HH:MM[:SS]] | --schedule | --help | --version]\n"
    "Sets MAXMAXFRAME= and MINMAXFRAME= in HALYX.INI from the present hour's entry in ZENTOR.INI,\n"
    "both in the current directory. Without options it rewrites HALYX.INI; the options change nothing.\n"
    "\n"
    "  -n, --check, --dry-run  show the hour, the entry and the rewrite as a diff, and write nothing\n"
    "      --at HH:MM[:SS]     with --check: for this time of day instead of the clock's\n"
    "      --schedule          show the entry that each hour from 00 to 23 would use\n"
    "  -h, --help              show this text\n"
    "  -V, --version           show the version\n"
    "\n"
    "Exit status: 0 done, 255 the run failed (with its report), 2 a wrong command line.\n";

void usageError(const Options& options, char* line, size_t size) {
    if (options.unknown)
        snprintf(line, size, "zentor: unknown option '%s' (zentor --help lists them)\n", options.unknown);
    else
        snprintf(line, size, "zentor: %s (zentor --help lists the options)\n", options.wrong);
}

Options readOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] != '-') continue;
        if (strcmp(argument, "--at") == 0 || strncmp(argument, "--at=", 5) == 0) {
            const char* value = argument[4] == '=' ? argument + 5 : (i + 1 < argc ? argv[++i] : nullptr);
            if (!value) return wrong("--at needs a time of day, HH:MM or HH:MM:SS");
            if (!readTime(value, options.at)) return wrong("--at takes a time of day as HH:MM or HH:MM:SS");
            options.atGiven = true;
            continue;
        }
        const OptionRow* found = nullptr;
        for (const OptionRow& row : kOptions)
            if (strcmp(argument, row.name) == 0) found = &row;
        if (!found) {
            Options unknown = wrong(nullptr);
            unknown.unknown = argument;
            return unknown;
        }
        if (options.mode != Mode::Run && options.mode != found->mode)
            return wrong("give one of --check, --schedule, --help and --version");
        options.mode = found->mode;
    }
    if (options.atGiven && options.mode != Mode::Check) return wrong("--at goes with --check");
    return options;
}

}  // namespace zentor
