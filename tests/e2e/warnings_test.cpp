// The warnings of --check and --schedule on the built zentor: each mistake an operator makes in
// ZENTOR.INI or HALYX.INI, in the smallest file that shows it, gives its line on standard error,
// and nothing else changes: the answer on standard output, the status, the files.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_zentor.h"
#include "run/text.h"

namespace zentor::e2e {
namespace {

namespace fs = std::filesystem;

// A schedule with an entry for every hour, and settings that set both limits: no warning.
std::string everyHour(const std::string& limits = "41") {
    std::string schedule;
    for (int hour = 0; hour < 24; ++hour) schedule += (hour < 10 ? "0" : "") + std::to_string(hour) + limits + "\r\n";
    return schedule;
}
const std::string kSchedule = everyHour();
constexpr char kSettings[] = "[Engine]\r\nMaxMaxFrame=5\r\nMinMaxFrame=2\r\n";

// The file's bytes as UTF-16, little-endian, with the byte-order mark an old editor writes.
std::string utf16(const std::string& text) {
    std::string bytes = "\xFF\xFE";
    for (char c : text) bytes += std::string{c, '\0'};
    return bytes;
}

// The schedule with the line for hour 07 replaced.
std::string withLine7(const std::string& line) {
    std::string schedule = kSchedule;
    return schedule.replace(7 * 6, 4, line);
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Checked {
    Outcome check;
    Outcome schedule;
};

Checked checkAndList(const std::string& schedule, const std::string& settings) {
    TempDirectory directory;
    writeFile(directory.path / "ZENTOR.INI", schedule);
    writeFile(directory.path / "HALYX.INI", settings);
    std::map<std::string, std::string> before = filesIn(directory.path);
    Checked checked{runZentor({directory.path, "07:15:00", {}, {}, {"--check"}}),
                    runZentor({directory.path, "07:15:00", {}, {}, {"--schedule"}})};
    EXPECT_TRUE(filesIn(directory.path) == before) << "a file changed";
    return checked;
}

// Each line of the warnings begins with its row's text, in order: the file, the line, and the
// start of what it says.
void expectWarnings(const std::string& err, const std::vector<std::string>& starts) {
    std::vector<std::string> lines = linesOf(err);
    EXPECT_EQ(lines.size(), starts.size()) << err;
    for (size_t i = 0; i < lines.size() && i < starts.size(); ++i)
        EXPECT_EQ(lines[i].rfind("zentor: warning: " + starts[i], 0), 0u) << lines[i];
    if (!err.empty()) EXPECT_EQ(err.back(), '\n');
}

TEST(Warnings, EachMistakeGivesItsWarning) {
    const std::string kHour00 = "ZENTOR.INI line 1: is read as the entry for hour 00, with limits 0 and 0, as its";
    struct Row {
        const char* what;
        std::string schedule;
        std::string settings;
        std::vector<std::string> warnings;  // --check's; --schedule's are those about ZENTOR.INI
    } rows[] = {
        {"a clean schedule and settings", kSchedule, kSettings, {}},
        {"settings in lower case, which are upper-cased", kSchedule, "maxmaxframe=5\r\nminmaxframe=2\r\n", {}},
        // LF line ends: the schedule is one line, an entry for hour 07 alone.
        {"a schedule with LF line ends",
         "0741\n0841\n",
         kSettings,
         {"ZENTOR.INI: its lines end in LF alone, which ends no line in a DOS text file, so the whole file is one line "
          "to a run: only an entry at its very beginning is ever used",
          "ZENTOR.INI: no entry for hours 00-06, 08-23: a run then finds none"}},
        {"a schedule with one line ended by LF alone",
         std::string(kSchedule).replace(10, 2, "\n"),
         kSettings,
         {"ZENTOR.INI line 2: holds an LF alone, which ends no line in a DOS text file: what follows it is part of this",
          "ZENTOR.INI: no entry for hour 02: a run then finds none"}},
        {"settings with LF line ends", kSchedule, "[Engine]\nMaxMaxFrame=5\n",
         {"HALYX.INI: its lines end in LF alone, which ends no line in a DOS text file, so the whole file is one line "
          "to the run: no setting in it is set, and the run writes it back as that one line, upper-cased, with CR LF",
          "HALYX.INI: no line begins with MAXMAXFRAME= or MINMAXFRAME= (in either case), so the run sets no limit"}},
        {"settings with LF line ends that begin with a setting", kSchedule, "MaxMaxFrame=5\nMinMaxFrame=2\n",
         {"HALYX.INI: its lines end in LF alone, which ends no line in a DOS text file, so the whole file is one line "
          "to the run: it begins with a setting, so the run replaces all of it by that setting's line"}},
        // A byte-order mark is part of the first line, which becomes an hour-0 entry.
        {"a schedule with a UTF-8 byte-order mark",
         "\xEF\xBB\xBF" + kSchedule,
         kSettings,
         {"ZENTOR.INI line 1: begins with a UTF-8 byte-order mark, which a run reads as part of the line: its hour "
          "field is the mark, so the line is the entry for hour 00, with limits 0 and 0, whatever hour follows"}},
        {"a schedule in UTF-16", utf16("0741\r\n"), kSettings,
         {"ZENTOR.INI: is UTF-16 text: a run drops its NUL bytes and reads the byte-order mark as part of line 1, "
          "which is then the entry for hour 00, with limits 0 and 7, whatever hour follows the mark, and every later "
          "line begins with an LF",
          "ZENTOR.INI: no entry for hours 01-23"}},
        {"settings with a UTF-8 byte-order mark", kSchedule, "\xEF\xBB\xBFMaxMaxFrame=5\r\nMinMaxFrame=2\r\n",
         {"HALYX.INI line 1: begins with a UTF-8 byte-order mark, which the run keeps as part of the line, so a setting"}},
        {"settings in UTF-16", kSchedule, utf16(kSettings),
         {"HALYX.INI: is UTF-16 text: the run drops its NUL bytes, so that every line after the first begins with an LF",
          "HALYX.INI: no line begins with MAXMAXFRAME= or MINMAXFRAME="}},
        // A line that is no entry by intent.
        {"a blank line", "\r\n" + kSchedule, kSettings, {kHour00}},
        {"a heading", "Hours\r\n" + kSchedule, kSettings, {kHour00}},
        {"a heading whose characters 3 and 4 are digits", "- 52 heading\r\n" + kSchedule, kSettings,
         {"ZENTOR.INI line 1: is read as the entry for hour 00, with limits 5 and 2, as its"}},
        // The limits.
        {"an upper limit that is no digit", withLine7("07x0"), kSettings,
         {"ZENTOR.INI line 8: its upper limit, character 3, \"x\", is no digit: a run reads it as 0"}},
        {"a lower limit that is no digit", withLine7("074-"), kSettings,
         {"ZENTOR.INI line 8: its lower limit, character 4, \"-\", is no digit: a run reads it as 0"}},
        {"limits that are missing", std::string(kSchedule).replace(42, 4, "07"), kSettings,
         {"ZENTOR.INI line 8: its upper limit, character 3, is missing: a run reads it as 0",
          "ZENTOR.INI line 8: its lower limit, character 4, is missing: a run reads it as 0"}},
        {"an upper limit that is no digit and below the lower", withLine7("07x1"), kSettings,
         {"ZENTOR.INI line 8: its upper limit, character 3, \"x\", is no digit: a run reads it as 0"}},
        {"an upper limit below the lower", withLine7("0714"), kSettings,
         {"ZENTOR.INI line 8: its upper limit is below its lower limit: a run writes MAXMAXFRAME=1 and MINMAXFRAME=4"}},
        // The hours.
        {"an hour field of 24", kSchedule + "2455\r\n", kSettings,
         {"ZENTOR.INI line 25: its hour field \"24\" (characters 1 and 2, all that a run reads as the hour) is no hour"}},
        {"an hour of three digits, read as 73", kSchedule + "731 evening\r\n", kSettings,
         {"ZENTOR.INI line 25: its hour field \"73\" (characters 1 and 2, all that a run reads as the hour) is no hour"}},
        {"hours that no entry serves", "# limits\r\n0741\r\n2341\r\n", kSettings,
         {"ZENTOR.INI: no entry for hours 00-06, 08-22: a run then finds none and leaves HALYX.INI as it is"}},
        {"a schedule of comments", "# none yet\r\n", kSettings,
         {"ZENTOR.INI: no entry for any hour: a run then finds none"}},
        // Settings that look like settings but are not set.
        {"a blank before the key", kSchedule, " MaxMaxFrame=5\r\nMinMaxFrame=2\r\n",
         {"HALYX.INI line 1: looks like MAXMAXFRAME= but is not set, as a blank stands before the key or within it"}},
        {"blanks around the =", kSchedule, "MaxMaxFrame=5\r\nMinMaxFrame = 2\r\n",
         {"HALYX.INI line 2: looks like MINMAXFRAME= but is not set, as a blank stands before the key or within it"}},
        {"a key of a letter more", kSchedule, "MaxMaxFrames=5\r\nMinMaxFrame=2\r\n",
         {"HALYX.INI line 1: looks like MAXMAXFRAME= but is not set, as the name before its \"=\" has a character more"}},
        {"a key that ends the line", kSchedule, "MaxMaxFrame=5\r\nMinMaxFrame\r\n",
         {"HALYX.INI line 2: looks like MINMAXFRAME= but is not set, as no \"=\" follows the name"}},
        // An edit that lengthens the longest line a run rewrites would find no room, and is not tried.
        {"a line of the longest a run rewrites, then a blank before a key", kSchedule,
         std::string((kLargestStringSpace - 2 * kTextHeaderSize) / 2, 'A') + "\r\n MaxMaxFrame=5\r\nMinMaxFrame=2\r\n",
         {"HALYX.INI line 2: looks like MAXMAXFRAME= but is not set, as a blank stands before the key or within it"}},
        {"settings in which no line gets a limit", kSchedule, "[Engine]\r\n",
         {"HALYX.INI: no line begins with MAXMAXFRAME= or MINMAXFRAME= (in either case), so the run sets no limit"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Checked checked = checkAndList(row.schedule, row.settings);
        // The answers are what they are without the warnings: the check at 07:15 and the listing.
        EXPECT_EQ(checked.check.status, 0);
        EXPECT_EQ(checked.check.out.rfind("At 07:15:00, hour 07\n", 0), 0u) << checked.check.out;
        expectWarnings(checked.check.err, row.warnings);
        EXPECT_EQ(checked.schedule.status, 0);
        EXPECT_EQ(linesOf(checked.schedule.out).size(), 24u) << checked.schedule.out;
        std::vector<std::string> aboutSchedule;
        for (const std::string& warning : row.warnings)
            if (warning.rfind("ZENTOR.INI", 0) == 0) aboutSchedule.push_back(warning);
        expectWarnings(checked.schedule.err, aboutSchedule);
    }
}

// The example directory that the package installs gives no warning.
TEST(Warnings, TheExampleGivesNone) {
    fs::path example = fs::path(ZENTOR_SCENARIOS).parent_path().parent_path() / "examples" / "demo";
    for (const char* option : {"--check", "--schedule"}) {
        SCOPED_TRACE(option);
        Checked checked = checkAndList(readFile(example / "ZENTOR.INI"), readFile(example / "HALYX.INI"));
        for (const Outcome& outcome : {checked.check, checked.schedule}) {
            EXPECT_EQ(outcome.status, 0);
            EXPECT_EQ(outcome.err, "");
        }
    }
}

// A file with a mistake in every line gives a warning for the first lines and a count of the rest.
TEST(Warnings, ManyAreCounted) {
    std::string schedule = kSchedule;
    for (int i = 0; i < 1000; ++i) schedule += "2455\r\n";
    Checked checked = checkAndList(schedule, kSettings);
    std::vector<std::string> lines = linesOf(checked.check.err);
    ASSERT_EQ(lines.size(), 21u) << checked.check.err;
    EXPECT_EQ(lines[19].rfind("zentor: warning: ZENTOR.INI line 44: its hour field \"24\"", 0), 0u) << lines[19];
    EXPECT_EQ(lines[20], "zentor: warning: ZENTOR.INI: 980 more warnings about its lines are left out");
}

}  // namespace
}  // namespace zentor::e2e
