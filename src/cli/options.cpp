// The options, by two tables (those that are one word, and those that take a value), and the
// time of day that --at gives.
#include "cli/options.h"

#include <stdio.h>
#include <string.h>

#include "cli/shown_numbers.h"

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

constexpr char kEndOfOptions[] = "--";

// HH:MM or HH:MM:SS.
bool readTime(const char* text, ClockReading& at) {
    size_t length = strlen(text);
    if (length != 5 && length != 8) return false;
    if (!readTwoDigits(text, 24, at.hours) || text[2] != ':' || !readTwoDigits(text + 3, 60, at.minutes)) return false;
    at.seconds = 0;
    at.hundredths = 0;
    return length == 5 || (text[5] == ':' && readTwoDigits(text + 6, 60, at.seconds));
}

// Each takes the option's value, or says what is wrong with it.
const char* takeTime(Options& options, const char* value) {
    if (!readTime(value, options.at)) return "--at takes a time of day as HH:MM or HH:MM:SS";
    options.atGiven = true;
    return nullptr;
}

const char* takeDirectory(Options& options, const char* value) {
    if (!*value) return "-C and --directory take a directory, not an empty name";
    options.directories.push_back(value);
    return nullptr;
}

// An option with a value: the long name with the value after "=" or as the next argument, and
// the short name with the value right after it or as the next argument.
struct ValueRow {
    const char* longName;
    const char* shortName;  // or nullptr
    const char* missing;    // what is wrong when no value follows
    const char* (*take)(Options& options, const char* value);
};

constexpr ValueRow kValueOptions[] = {
    {"--at", nullptr, "--at needs a time of day, HH:MM or HH:MM:SS", takeTime},
    {"--directory", "-C", "-C and --directory need a directory", takeDirectory},
};

// Whether the argument is the option; if so, its value where the argument holds it too
// ("--at=07:15", "-Cdir"), else nullptr: the value is the next argument.
bool isOption(const char* argument, const ValueRow& row, const char*& attached) {
    size_t longLength = strlen(row.longName);
    size_t shortLength = row.shortName ? strlen(row.shortName) : 0;
    attached = nullptr;
    if (strncmp(argument, row.longName, longLength) == 0) {
        if (argument[longLength] == '=') attached = argument + longLength + 1;
        if (argument[longLength] == '\0' || attached) return true;
    }
    if (!row.shortName || strncmp(argument, row.shortName, shortLength) != 0) return false;
    if (argument[shortLength] != '\0') attached = argument + shortLength;
    return true;
}

Options wrong(const char* what) {
    Options options;
    options.mode = Mode::Wrong;
    options.wrong = what;
    return options;
}

}  // namespace

const char kUsage[] =
    "Usage: zentor [-C DIR] [--check [--at HH:MM[:SS]] | --schedule]\n"
    "   or: zentor --help | --version\n"
    "Sets MAXMAXFRAME= and MINMAXFRAME= in HALYX.INI from the present hour's entry\n"
    "in ZENTOR.INI, both in the current directory. Without options it rewrites\n"
    "HALYX.INI; the options change nothing.\n"
    "\n"
    "  -n, --check, --dry-run  show the hour, the entry and the rewrite as a diff,\n"
    "                          and write nothing\n"
    "      --at=HH:MM[:SS]     with --check: for this time of day, not the clock's\n"
    "      --schedule          show the entry that each hour from 00 to 23 would use\n"
    "  -C, --directory=DIR     run, check or list in DIR, entered before anything\n"
    "  -h, --help              show this text\n"
    "  -V, --version           show the version and the licence\n"
    "      --                  end the options; what follows is ignored\n"
    "\n"
    "On standard error, --check and --schedule warn of mistakes in the files that\n"
    "a run passes over in silence, and a failing --check says why it failed.\n"
    "\n"
    "Exit status: 0 done, 255 the run failed (with its report), 2 a wrong command\n"
    "line or a directory that cannot be entered.\n";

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
        if (strcmp(argument, kEndOfOptions) == 0) break;
        const ValueRow* valued = nullptr;
        const char* value = nullptr;
        for (const ValueRow& row : kValueOptions)
            if (!valued && isOption(argument, row, value)) valued = &row;
        if (valued) {
            if (!value) value = i + 1 < argc ? argv[++i] : nullptr;
            if (!value) return wrong(valued->missing);
            if (const char* what = valued->take(options, value)) return wrong(what);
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
