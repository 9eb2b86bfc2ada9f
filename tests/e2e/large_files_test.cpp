// --check on settings files past what it lists: the diff up to the bound and the count of the
// changed lines past it, memory that stays bounded under an address-space limit that the whole
// file would exceed many times, and the run's own report when memory runs out even so.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "cli/check_platform.h"
#include "e2e/run_zentor.h"
#include "support/worked_example.h"

namespace zentor::e2e {
namespace {

// AddressSanitizer reserves far more address space than any limit here allows.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

constexpr long kMiB = 1L << 20;
constexpr char kCheckHead[] =
    "At 07:15:00, hour 07\n"
    "Entry: ZENTOR.INI line 2: 0741\n"
    "Limits: MAXMAXFRAME=4, MINMAXFRAME=1\n";

// The worked example's schedule, and a settings file of `count` copies of `pattern` between
// `first` and `last`, written a block at a time so that the test holds little of it.
struct Directory {
    TempDirectory directory;
    Directory(const std::string& pattern, size_t count, const std::string& first = "", const std::string& last = "") {
        writeFile(directory.path / "ZENTOR.INI", sim::kExampleSchedule);
        std::ofstream out(directory.path / "HALYX.INI", std::ios::binary);
        out << first;
        std::string block;
        for (size_t i = 0; i < 4096; ++i) block += pattern;
        for (size_t left = count; left;) {
            size_t copies = std::min<size_t>(left, 4096);
            out.write(block.data(), static_cast<std::streamsize>(copies * pattern.size()));
            left -= copies;
        }
        out << last;
    }
    Outcome check(std::optional<long> limit = {}) const {
        Launch launch{directory.path, "07:15:00", {}, {}, {"--check"}};
        launch.addressSpaceLimit = limit;
        return runZentor(launch);
    }
};

// The lowest address-space limit, to a quarter MiB, under which --check of the worked example
// gives its diff: what zentor needs when nothing it keeps grows. No limit on the way may end it
// with an uncaught allocation failure (SIGABRT, 134); lower ones end it before it runs at all.
// Searched for once, by the first test that asks.
long lowestLimitForTheExample() {
    static long found = 0;
    if (found) return found;
    long low = kMiB;
    long high = 1024 * kMiB;
    while (high - low > kMiB / 4) {
        long limit = (low + high) / 2;
        Directory example(sim::kExampleSettings, 1);
        Outcome outcome = example.check(limit);
        EXPECT_NE(outcome.status, 134) << "at " << limit << ": " << outcome.err;
        bool ran = outcome.status == 0 && outcome.out.rfind(kCheckHead, 0) == 0;
        (ran ? high : low) = limit;
    }
    return found = high;
}

// The rows' counts are those of a bound of 1 MiB.
static_assert(kListedMost == 1 << 20);

TEST(LargeFiles, CheckListsTheDiffUpToTheBoundAndCountsPastIt) {
    struct Row {
        const char* what;
        std::string first;    // the file's first line, before the copies
        std::string pattern;  // then copies of this
        size_t count;
        std::string last;     // and this last
        std::string shown;    // what follows the limit lines
    } rows[] = {
        {"a file of just the bound, and its rewrite as large: listed", "ab\r\n", "AB\r\n", (1 << 18) - 1, "",
         "--- HALYX.INI\n+++ HALYX.INI (at 07:15)\n@@ -1,4 +1,4 @@\n-ab\n+AB\n AB\n AB\n AB\n"},
        {"a byte more, which also changes the last line: counted", "ab\r\n", "AB\r\n", (1 << 18) - 1, "A",
         "HALYX.INI: 2 of 262,145 lines would change (too large to list)\n"},
        {"a file within the bound whose rewrite is past it: counted", "", "ABC\r", 1 << 18, "",
         "HALYX.INI: 262,144 of 262,144 lines would change (too large to list)\n"},
        {"no line changed, past the bound", "", "AB\r\n", (1 << 18) + 1, "",
         "HALYX.INI: 0 of 262,145 lines would change (too large to list)\n"},
        {"one line of NULs, past the bound", "", std::string(1024, '\0'), 1025, "",
         "HALYX.INI: 1 of 1 line would change (too large to list)\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Directory directory(row.pattern, row.count, row.first, row.last);
        // The files are compared without printing them: they are large.
        std::map<std::string, std::string> before = filesIn(directory.directory.path);
        Outcome outcome = directory.check();
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, kCheckHead + row.shown);
        EXPECT_TRUE(onlyWarnings(outcome.err)) << outcome.err;
        EXPECT_TRUE(filesIn(directory.directory.path) == before) << "a file changed";
    }
}

// 68 MB of settings, lines of every kind a rewrite keeps or changes: seven lines a copy, four
// of which change (lower case, a limit that differs, a lone CR, a NUL); an LF inside a line and
// the limit that is already right stay.
constexpr char kMixedLines[] = "[Port1]\r\nSPEED=9600\r\nMAXMAXFRAME=4\r\nmaxmaxframe=7\r\nX\rA\nB\r\nN\0\r\n";
const std::string kMixed(kMixedLines, sizeof kMixedLines - 1);

TEST(LargeFiles, CheckCountsALargeFileInBoundedMemory) {
    if (kSanitized) GTEST_SKIP() << "an address-space limit leaves the sanitizer no room";
    long needed = lowestLimitForTheExample();
    Directory directory(kMixed, 1100000);
    std::map<std::string, std::string> before = filesIn(directory.directory.path);
    // The whole file, kept once as read and once as written, would take more than three times
    // this room.
    Outcome outcome = directory.check(needed + 16 * kMiB);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out,
              std::string(kCheckHead) + "HALYX.INI: 4,400,000 of 7,700,000 lines would change (too large to list)\n");
    EXPECT_TRUE(onlyWarnings(outcome.err)) << outcome.err;
    EXPECT_TRUE(filesIn(directory.directory.path) == before) << "a file changed";
}

TEST(LargeFiles, CheckRunningOutOfMemoryGivesTheRunsReport) {
    if (kSanitized) GTEST_SKIP() << "an address-space limit leaves the sanitizer no room";
    long needed = lowestLimitForTheExample();
    // The room of the worked example's check, where this file needs the bound's bytes kept and more.
    Directory directory(kMixed, 1100000);
    std::map<std::string, std::string> before = filesIn(directory.directory.path);
    Outcome outcome = directory.check(needed);
    EXPECT_EQ(outcome.status, 255);
    // Where the run was: rewriting the lines, closing the files or at its end.
    std::vector<std::string> reports;
    for (const char* site : {"0060", "0061", "0062", "0063", "0071", "0074"})
        reports.push_back(std::string("\r\nOut of memory in module ZENTOR   at address 0000:") + site + "\r\n");
    EXPECT_NE(std::find(reports.begin(), reports.end(), outcome.out), reports.end()) << outcome.out;
    EXPECT_EQ(outcome.err, "zentor: the check ran out of memory; raise the address-space limit (ulimit -v)\n");
    EXPECT_TRUE(filesIn(directory.directory.path) == before) << "a file changed";
}

}  // namespace
}  // namespace zentor::e2e
