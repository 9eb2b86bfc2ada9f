// The warnings of --check and --schedule on the built zentor: each mistake an operator makes in
// ZENTOR.INI or HALYX.INI, in the smallest file that shows it, gives its lines on standard error,
// and nothing else changes: the answer on standard output, the status, the files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_zentor.h"
#include "e2e/schedule_listing.h"
#include "run/string_space_layout.h"

namespace zentor::e2e {
namespace {

namespace fs = std::filesystem;

// A schedule with an entry for every hour but `without`, and settings that a run at 07 leaves as
// they are: the other file of each row, which gives no warning.
std::string everyHour(int without = -1) {
    std::string schedule;
    for (int hour = 0; hour < 24; ++hour)
        if (hour != without) schedule += (hour < 10 ? "0" : "") + std::to_string(hour) + "41\r\n";
    return schedule;
}
const std::string kSchedule = everyHour();
// The values are the limits 4 and 1 that each entry's "41" carries, and the text is already upper
// case with CR LF ends, so a run at 07 under kSchedule writes the same bytes. settingsWith spells
// out these three lines, so the two must change together.
constexpr char kSettings[] = "[ENGINE]\r\nMAXMAXFRAME=4\r\nMINMAXFRAME=1\r\n";

// What --schedule lists for everyHour(without): each hour's line.
std::map<int, std::string> everyHourListed(int without = -1) {
    std::map<int, std::string> hours;
    int line = 0;
    for (int hour = 0; hour < 24; ++hour)
        if (hour != without)
            hours[hour] = "line " + std::to_string(++line) + ": " + (hour < 10 ? "0" : "") + std::to_string(hour) +
                          "41  (MAXMAXFRAME=4, MINMAXFRAME=1)";
    return hours;
}
const std::map<int, std::string> kScheduleListed = everyHourListed();

// `line` must bring its own line end, as nothing is put between the copies; a count of 0 gives an
// empty string.
std::string repeated(const std::string& line, int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += line;
    return lines;
}

// --check's answers at 07:15, after its first line.
constexpr char kNoEntry[] = "No entry in ZENTOR.INI for hour 07: HALYX.INI stays as it is\n";
// Takes the place of a diff where the rewrite equals the file, as it does for limits 4 and 1 on
// kSettings.
constexpr char kKept[] = "HALYX.INI would be written with the bytes it has\n";
// `shown` is the line as --check prints it, not its raw bytes: control bytes take caret form, so
// the file "0741\n0841\n" is passed as "0741^J0841^J". The limits are given apart from it because
// they are what a run makes of the characters: "07x1" goes with 0 and 1.
std::string entry(int line, const std::string& shown, int upper, int lower) {
    return "Entry: ZENTOR.INI line " + std::to_string(line) + ": " + shown + "\nLimits: MAXMAXFRAME=" +
           std::to_string(upper) + ", MINMAXFRAME=" + std::to_string(lower) + "\n";
}
// Hour 07 stands on the eighth line of kSchedule, as hour 00 stands on the first.
const std::string kEntryOfSchedule = entry(8, "0741", 4, 1);
// The diff of kSettings for an entry whose limits differ from its own.
std::string settingsWith(int upper, int lower) {
    std::string upperLine = "MAXMAXFRAME=" + std::to_string(upper);
    std::string lowerLine = "MINMAXFRAME=" + std::to_string(lower);
    std::string diff = "--- HALYX.INI\n+++ HALYX.INI (at 07:15)\n@@ -1,3 +1,3 @@\n [ENGINE]\n";
    // A line whose value stays is context, with a leading blank; a changed one is a removal and an
    // addition. For 4 and 0, MAXMAXFRAME=4 is context and only MINMAXFRAME changes. Limits of 4
    // and 1 must not be passed: this branch would remove and add the same line, where --check
    // answers with kKept.
    if (upper == 4) return diff + " MAXMAXFRAME=4\n-MINMAXFRAME=1\n+" + lowerLine + "\n";
    if (lower == 1) return diff + "-MAXMAXFRAME=4\n+" + upperLine + "\n MINMAXFRAME=1\n";
    // Where both values change, the removals come together before the additions, as a unified diff
    // groups neighbouring changes: 1 and 4 gives -MAXMAXFRAME=4, -MINMAXFRAME=1, +MAXMAXFRAME=1,
    // +MINMAXFRAME=4.
    return diff + "-MAXMAXFRAME=4\n-MINMAXFRAME=1\n+" + upperLine + "\n+" + lowerLine + "\n";
}

// The file's bytes as UTF-16, little-endian, with the byte-order mark an old editor writes.
std::string utf16(const std::string& text) {
    std::string bytes = "\xFF\xFE";
    // The braces make a string of two characters, c and NUL; in parentheses the same arguments
    // would mean c copies of NUL, 48 of them for '0'. A high byte of zero suits ASCII text. CR LF
    // becomes CR, NUL, LF, NUL, so the two no longer stand side by side, which is why the rows
    // expect later lines to begin with an LF.
    for (char c : text) bytes += std::string{c, '\0'};
    return bytes;
}

// The longest line a run rewrites: the line and its upper-cased copy fill the string space.
constexpr size_t kLongestRewritten = (kLargestStringSpace - 2 * kTextHeaderSize) / 2;

// Splits at LF alone. The last line counts whether or not an LF ends it, so "a\nb\n" and "a\nb"
// both give two lines, and an empty text gives none. A missing final line end cannot be seen in
// the result, so expectWarnings looks for it in the text itself.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What the two commands gave on one pair of files. It holds their captured output and status, no
// paths, so it stays usable after checkAndList has removed its directory.
struct Checked {
    Outcome check;
    Outcome schedule;
};

// Runs both commands on the two texts in a fresh directory, so no row sees what another left. The
// clock is fixed within hour 07, on which the expected answers rest: an entry for another hour is
// listed by --schedule but not used by --check.
Checked checkAndList(const std::string& schedule, const std::string& settings) {
    TempDirectory directory;
    writeFile(directory.path / "ZENTOR.INI", schedule);
    writeFile(directory.path / "HALYX.INI", settings);
    std::map<std::string, std::string> before = filesIn(directory.path);
    // The members of Launch are given by position: the two empty braces are the environment and
    // the file size limit, and the list after them is the arguments. A braced list is evaluated
    // from left to right, so --check has ended before --schedule starts on the same files.
    Checked checked{runZentor({directory.path, "07:15:00", {}, {}, {"--check"}}),
                    runZentor({directory.path, "07:15:00", {}, {}, {"--schedule"}})};
    // Compared once, after both commands, by name and by bytes, so a file left behind counts as a
    // change too. EXPECT_TRUE keeps the files' bytes out of the failure message, where EXPECT_EQ
    // would print both maps.
    EXPECT_TRUE(filesIn(directory.path) == before) << "a file changed";
    return checked;
}

// Each line of the warnings begins with its row's text, in order: the file, the line, and what
// it says up to its last part that depends on the file.
void expectWarnings(const std::string& err, const std::vector<std::string>& starts) {
    std::vector<std::string> lines = linesOf(err);
    // Not fatal, so that after a wrong count the lines are still compared, up to the end of the
    // shorter list, which helps to show where the two part. An empty `starts` asks for no output
    // at all.
    EXPECT_EQ(lines.size(), starts.size()) << err;
    // rfind from position 0 can match only at the beginning, so this is a prefix test:
    // "ZENTOR.INI: no entry for hours 01-23" accepts whatever the line says after the hours. What
    // a row leaves off the end of a warning is not compared.
    for (size_t i = 0; i < lines.size() && i < starts.size(); ++i)
        EXPECT_EQ(lines[i].rfind("zentor: warning: " + starts[i], 0), 0u) << lines[i];
    // back() needs a string that is not empty, and empty output is right where no warning is due.
    if (!err.empty()) EXPECT_EQ(err.back(), '\n');
}

// Expected where no line serves an hour from 00 to 23: a schedule of comments alone, or one whose
// hour field is out of range, such as 24, 73 or -5. It takes the place of the warning that lists
// the hours without an entry.
const char kAnyHour[] = "ZENTOR.INI: no entry for any hour: a run then finds none and leaves HALYX.INI as it is";
// One line that a run sets is enough to keep this warning away: "MAXMAXFRAME=4\nMINMAXFRAME=1\n"
// is a single line to a run, but it begins with a key, so its row does not expect this text. Where
// it is due, it comes after the warnings about single lines.
const char kNoLimit[] =
    "HALYX.INI: no line begins with MAXMAXFRAME= or MINMAXFRAME= (in either case), so the run sets no limit and only "
    "upper-cases the file; begin a line with each key and its value";

// The settings are kSettings in each row, so a warning can come from the schedule alone, and one
// list of warnings serves for both commands.
TEST(Warnings, EachMistakeInTheScheduleGivesItsWarning) {
    struct Row {
        const char* what;
        // A \x escape takes in every hex digit that follows it, so a literal is split where one
        // does: "07\x1b" "1" is an escape byte and then the digit 1, while "\x1b1" would be read
        // as one escape.
        std::string schedule;
        // kNoEntry where nothing serves hour 07, even if the line became the entry for hour 00.
        // Otherwise entry(), then kKept for limits 4 and 1 or settingsWith() for others: "074-" is
        // read as 4 and 0, so its diff changes MINMAXFRAME alone.
        std::string answer;                  // --check's, after its first line
        // An hour left out is expected as "no entry", so an empty map stands for 24 such lines. A
        // line with the hour field 24 serves no hour and therefore appears in the warnings only.
        std::map<int, std::string> listed;   // --schedule's hours with an entry
        // In the order they are printed, with the one about hours without an entry last: "07"
        // gives the missing upper limit, the missing lower limit, then hours 00-06 and 08-23.
        std::vector<std::string> warnings;   // of both
    } rows[] = {
        {"an entry for every hour", kSchedule, kEntryOfSchedule + kKept, kScheduleListed, {}},
        // LF line ends: the schedule is one line, an entry for hour 07 alone.
        {"LF line ends", "0741\n0841\n", entry(1, "0741^J0841^J", 4, 1) + kKept,
         {{7, "line 1: 0741^J0841^J  (MAXMAXFRAME=4, MINMAXFRAME=1)"}},
         {"ZENTOR.INI: its lines end in LF alone, which ends no line in a DOS text file, so the whole file is one line "
          "to a run: only an entry at its very beginning is ever used; convert it (unix2dos ZENTOR.INI)",
          "ZENTOR.INI: no entry for hours 00-06, 08-23: a run then finds none and leaves HALYX.INI as it is; end each "
          "line with CR LF, as above"}},
        {"one line ended by LF alone", "0741\r\n0841\n0941\r\n", entry(1, "0741", 4, 1) + kKept,
         {{7, "line 1: 0741  (MAXMAXFRAME=4, MINMAXFRAME=1)"}, {8, "line 2: 0841^J0941  (MAXMAXFRAME=4, MINMAXFRAME=1)"}},
         {"ZENTOR.INI line 2: holds an LF alone, which ends no line in a DOS text file: what follows it is part of this "
          "line to a run, not an entry of its own; end each line with CR LF (unix2dos ZENTOR.INI)",
          "ZENTOR.INI: no entry for hours 00-06, 09-23: a run then finds none and leaves HALYX.INI as it is; add a line "
          "for each hour whose limits are to be set"}},
        // A byte-order mark is part of the first line, which becomes the entry for hour 00.
        {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" "0741\r\n", kNoEntry,
         {{0, "line 1: <U+FEFF>0741  (MAXMAXFRAME=0, MINMAXFRAME=0)"}},
         {"ZENTOR.INI line 1: begins with a UTF-8 byte-order mark, which a run reads as part of the line: its hour field "
          "is the mark, so the line is the entry for hour 00, with limits 0 and 0, whatever hour follows the mark; save",
          "ZENTOR.INI: no entry for hours 01-23: a run then finds none"}},
        {"UTF-16", utf16("0741\r\n"), kNoEntry, {{0, "line 1: \\xFF\\xFE0741  (MAXMAXFRAME=0, MINMAXFRAME=7)"}},
         {"ZENTOR.INI: is UTF-16 text: a run drops its NUL bytes and reads the byte-order mark as part of line 1, which "
          "is then the entry for hour 00, with limits 0 and 7, whatever hour follows the mark, and every later line "
          "begins with an LF, which shifts its fields by a character; save",
          "ZENTOR.INI: no entry for hours 01-23: a run then finds none"}},
        // A line that is no entry by intent.
        {"a blank line", "\r\n", kNoEntry, {{0, "line 1:   (MAXMAXFRAME=0, MINMAXFRAME=0)"}},
         {"ZENTOR.INI line 1: is read as the entry for hour 00, with limits 0 and 0, as its characters 1 and 2 hold no "
          "number (an empty line or a heading is an entry too); begin it with # to make it a comment, or remove it",
          "ZENTOR.INI: no entry for hours 01-23"}},
        {"a heading", "Hours\r\n", kNoEntry, {{0, "line 1: Hours  (MAXMAXFRAME=0, MINMAXFRAME=0)"}},
         {"ZENTOR.INI line 1: is read as the entry for hour 00, with limits 0 and 0, as its characters 1 and 2 hold no "
          "number",
          "ZENTOR.INI: no entry for hours 01-23"}},
        {"a heading whose characters 3 and 4 are digits", "- 52\r\n", kNoEntry,
         {{0, "line 1: - 52  (MAXMAXFRAME=5, MINMAXFRAME=2)"}},
         {"ZENTOR.INI line 1: is read as the entry for hour 00, with limits 5 and 2, as its characters 1 and 2 hold no "
          "number",
          "ZENTOR.INI: no entry for hours 01-23"}},
        // The limits.
        {"an upper limit that is no digit", "07x1\r\n", entry(1, "07x1", 0, 1) + settingsWith(0, 1),
         {{7, "line 1: 07x1  (MAXMAXFRAME=0, MINMAXFRAME=1)"}},
         {"ZENTOR.INI line 1: its upper limit, character 3, \"x\", is no digit: a run reads it as 0; write a digit from "
          "0 to 9 there",
          "ZENTOR.INI: no entry for hours 00-06, 08-23"}},
        {"a lower limit that is no digit", "074-\r\n", entry(1, "074-", 4, 0) + settingsWith(4, 0),
         {{7, "line 1: 074-  (MAXMAXFRAME=4, MINMAXFRAME=0)"}},
         {"ZENTOR.INI line 1: its lower limit, character 4, \"-\", is no digit: a run reads it as 0",
          "ZENTOR.INI: no entry for hours 00-06, 08-23"}},
        {"a limit that is a control byte, shown as one", "07\x1b" "1\r\n", entry(1, "07^[1", 0, 1) + settingsWith(0, 1),
         {{7, "line 1: 07^[1  (MAXMAXFRAME=0, MINMAXFRAME=1)"}},
         {"ZENTOR.INI line 1: its upper limit, character 3, \"^[\", is no digit: a run reads it as 0",
          "ZENTOR.INI: no entry for hours 00-06, 08-23"}},
        {"limits that are missing", "07\r\n", entry(1, "07", 0, 0) + settingsWith(0, 0),
         {{7, "line 1: 07  (MAXMAXFRAME=0, MINMAXFRAME=0)"}},
         {"ZENTOR.INI line 1: its upper limit, character 3, is missing: a run reads it as 0",
          "ZENTOR.INI line 1: its lower limit, character 4, is missing: a run reads it as 0",
          "ZENTOR.INI: no entry for hours 00-06, 08-23"}},
        {"an upper limit below the lower", "0714\r\n", entry(1, "0714", 1, 4) + settingsWith(1, 4),
         {{7, "line 1: 0714  (MAXMAXFRAME=1, MINMAXFRAME=4)"}},
         {"ZENTOR.INI line 1: its upper limit is below its lower limit: a run writes MAXMAXFRAME=1 and MINMAXFRAME=4 as "
          "they stand; write the upper limit in character 3, the lower in character 4",
          "ZENTOR.INI: no entry for hours 00-06, 08-23"}},
        // The hours.
        {"an hour field of 24", "2455\r\n", kNoEntry, {},
         {"ZENTOR.INI line 1: its hour field \"24\" (characters 1 and 2, all that a run reads as the hour) is no hour "
          "from 00 to 23, so a run never uses the line; write the hour as two digits, then the upper and the lower limit",
          kAnyHour}},
        {"an hour of three digits, read as 73", "731\r\n", kNoEntry, {},
         {"ZENTOR.INI line 1: its hour field \"73\" (characters 1 and 2", kAnyHour}},
        {"a negative hour", "-541\r\n", kNoEntry, {}, {"ZENTOR.INI line 1: its hour field \"-5\" (characters", kAnyHour}},
        {"hours that no entry serves", "0741\r\n2341\r\n", entry(1, "0741", 4, 1) + kKept,
         {{7, "line 1: 0741  (MAXMAXFRAME=4, MINMAXFRAME=1)"}, {23, "line 2: 2341  (MAXMAXFRAME=4, MINMAXFRAME=1)"}},
         {"ZENTOR.INI: no entry for hours 00-06, 08-22: a run then finds none and leaves HALYX.INI as it is; add a line "
          "for each hour whose limits are to be set"}},
        {"one hour that no entry serves", everyHour(1), entry(7, "0741", 4, 1) + kKept, everyHourListed(1),
         {"ZENTOR.INI: no entry for hour 01: a run then finds none"}},
        {"a schedule of comments", "# none yet\r\n", kNoEntry, {}, {kAnyHour}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Checked checked = checkAndList(row.schedule, kSettings);
        // The answers are what they are without the warnings.
        EXPECT_EQ(checked.check.status, 0);
        // The first line depends on the clock alone, so it is added here and not in the rows. The
        // output is compared whole: a warning that went to standard output would fail the row.
        EXPECT_EQ(checked.check.out, "At 07:15:00, hour 07\n" + row.answer);
        expectWarnings(checked.check.err, row.warnings);
        EXPECT_EQ(checked.schedule.status, 0);
        EXPECT_EQ(checked.schedule.out, scheduleListing(row.listed));
        expectWarnings(checked.schedule.err, row.warnings);
    }
}

// The schedule is kSchedule in each row, so the entry used is the same throughout, and the rows
// differ only in the rewrite and the warnings.
TEST(Warnings, EachMistakeInTheSettingsGivesItsWarning) {
    struct Row {
        const char* what;
        // The row with the longest line fills it with 'A', which upper-casing leaves alone, so
        // that kKept can be its answer.
        std::string settings;
        // The diff splits lines at LF, a run at CR LF. "[ENGINE]\nMAXMAXFRAME=4\n" is one line to
        // a run, which adds CR LF after it, so two lines are shown becoming three.
        // "MAXMAXFRAME=4\nMINMAXFRAME=1\n" is replaced whole by its first setting, so two lines
        // become one.
        std::string rewrite;                // what --check shows of the rewrite
        std::vector<std::string> warnings;  // of --check; --schedule has none
    } rows[] = {
        {"settings that a run sets", kSettings, kKept, {}},
        {"keys in small letters, which a run sets too", "maxmaxframe=4\r\nminmaxframe=1\r\n",
         "--- HALYX.INI\n+++ HALYX.INI (at 07:15)\n@@ -1,2 +1,2 @@\n-maxmaxframe=4\n-minmaxframe=1\n+MAXMAXFRAME=4\n"
         "+MINMAXFRAME=1\n",
         {}},
        // LF line ends: the file is one line, set all of it or none of it.
        {"LF line ends", "[ENGINE]\nMAXMAXFRAME=4\n",
         "--- HALYX.INI\n+++ HALYX.INI (at 07:15)\n@@ -1,2 +1,3 @@\n [ENGINE]\n MAXMAXFRAME=4\n+\n",
         {"HALYX.INI: its lines end in LF alone, which ends no line in a DOS text file, so the whole file is one line to "
          "the run: no setting in it is set, and the run writes it back as that one line, upper-cased, with CR LF at its "
          "end; convert it (unix2dos HALYX.INI) or save it in the editor's DOS (CR LF) format",
          kNoLimit}},
        {"LF line ends, the first line a setting", "MAXMAXFRAME=4\nMINMAXFRAME=1\n",
         "--- HALYX.INI\n+++ HALYX.INI (at 07:15)\n@@ -1,2 +1 @@\n MAXMAXFRAME=4\n-MINMAXFRAME=1\n"
         "Note: the line ends change: 2 LF alone and 0 CR alone before, 0 LF alone and 0 CR alone after.\n",
         {"HALYX.INI: its lines end in LF alone, which ends no line in a DOS text file, so the whole file is one line to "
          "the run: it begins with a setting, so the run replaces all of it by that setting's line; convert it"}},
        {"a line ended by LF alone", "MAXMAXFRAME=4\r\n[PORT]\nMINMAXFRAME=1\r\n", kKept,
         {"HALYX.INI line 2: holds an LF alone, which ends no line in a DOS text file: what follows it is part of this "
          "line to the run, so no setting after the LF is set; end each line with CR LF (unix2dos HALYX.INI)"}},
        {"a setting ended by LF alone", "[ENGINE]\r\nMAXMAXFRAME=4\nMINMAXFRAME=1\r\n",
         "--- HALYX.INI\n+++ HALYX.INI (at 07:15)\n@@ -1,3 +1,2 @@\n [ENGINE]\n MAXMAXFRAME=4\n-MINMAXFRAME=1\n"
         "Note: the line ends change: 1 LF alone and 0 CR alone before, 0 LF alone and 0 CR alone after.\n",
         {"HALYX.INI line 2: holds an LF alone, which ends no line in a DOS text file: what follows it is part of this "
          "line to the run, which begins with a setting, and all of it becomes that setting's line; end each line"}},
        // A byte-order mark is part of the first line, which is then no setting.
        {"a UTF-8 byte-order mark", "\xEF\xBB\xBFMAXMAXFRAME=4\r\n", kKept,
         {"HALYX.INI line 1: begins with a UTF-8 byte-order mark, which the run keeps as part of the line, so a setting "
          "there is never set; save the file without the mark",
          kNoLimit}},
        {"UTF-16", utf16("MAXMAXFRAME=4\r\n"),
         "--- HALYX.INI\n+++ HALYX.INI (at 07:15)\n@@ -1,2 +1,3 @@\n-\\xFF\\xFEM^@A^@X^@M^@A^@X^@F^@R^@A^@M^@E^@=^@4^@^M^@\n"
         "-^@\n\\ No newline at end of file\n+\\xFF\\xFEMAXMAXFRAME=4\n+\n+\n"
         "Note: the line ends change: 1 LF alone and 1 CR alone before, 1 LF alone and 0 CR alone after.\n",
         {"HALYX.INI: is UTF-16 text: the run drops its NUL bytes, so that every line after the first begins with an LF "
          "(and no setting there is set), and writes the settings back as 8-bit text with the byte-order mark at its "
          "start; save it as ASCII text with CR LF line ends",
          kNoLimit}},
        // Lines that look like settings but are not set.
        {"a blank before the key", " MAXMAXFRAME=4\r\n", kKept,
         {"HALYX.INI line 1: looks like MAXMAXFRAME= but is not set, as a blank stands before the key or within it (its "
          "\"=\" included): the run keeps the line, upper-cased; begin the line with MAXMAXFRAME= and the value",
          kNoLimit}},
        {"a tab before the key", "\tMAXMAXFRAME=4\r\n", kKept,
         {"HALYX.INI line 1: looks like MAXMAXFRAME= but is not set, as a blank stands before the key", kNoLimit}},
        {"blanks around the =", "MINMAXFRAME = 1\r\n", kKept,
         {"HALYX.INI line 1: looks like MINMAXFRAME= but is not set, as a blank stands before the key or within it",
          kNoLimit}},
        {"a key of a letter more", "MAXMAXFRAMES=4\r\n", kKept,
         {"HALYX.INI line 1: looks like MAXMAXFRAME= but is not set, as the name before its \"=\" has a character more "
          "than the key's: the run keeps the line",
          kNoLimit}},
        {"a key that ends the line", "MINMAXFRAME\r\n", kKept,
         {"HALYX.INI line 1: looks like MINMAXFRAME= but is not set, as no \"=\" follows the name: the run keeps the "
          "line",
          kNoLimit}},
        {"a line that is no setting", "[ENGINE]\r\n", kKept, {kNoLimit}},
        // An edit that lengthens the longest line there is would find no room, and is not tried.
        {"a line of the longest a run rewrites, then a blank before a key",
         std::string(kLongestRewritten, 'A') + "\r\n MAXMAXFRAME=4\r\n", kKept,
         {"HALYX.INI line 2: looks like MAXMAXFRAME= but is not set, as a blank stands before the key", kNoLimit}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Checked checked = checkAndList(kSchedule, row.settings);
        EXPECT_EQ(checked.check.status, 0);
        EXPECT_EQ(checked.check.out, "At 07:15:00, hour 07\n" + kEntryOfSchedule + row.rewrite);
        expectWarnings(checked.check.err, row.warnings);
        EXPECT_EQ(checked.schedule.status, 0);
        // Listing and silence are expected to be the same for each row: mistakes in the settings
        // are told by --check alone.
        EXPECT_EQ(checked.schedule.out, scheduleListing(kScheduleListed));
        EXPECT_EQ(checked.schedule.err, "");
    }
}

// The example directory that the package installs gives no warning.
TEST(Warnings, TheExampleGivesNone) {
    // The example is found from the scenarios' directory, two levels up and down again:
    // a/b/scenarios leads to a/examples/demo. parent_path works on the text of the path, so a
    // slash at the end of ZENTOR_SCENARIOS would use up one of the two steps.
    fs::path example = fs::path(ZENTOR_SCENARIOS).parent_path().parent_path() / "examples" / "demo";
    // Only the texts are taken from the example; the commands run on copies, so the example's own
    // directory is not written to.
    Checked checked = checkAndList(readFile(example / "ZENTOR.INI"), readFile(example / "HALYX.INI"));
    for (const Outcome& outcome : {checked.check, checked.schedule}) {
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, "");
    }
}

// A file with a mistake in every line gives a warning for the first lines and a count of the rest.
TEST(Warnings, ManyAreCounted) {
    // Each row has 1000 faulty lines and is otherwise complete: the schedule keeps an entry for
    // every hour and the settings keep one line that is set. So no warning about the file as a
    // whole adds to the count.
    struct Row {
        const char* what;
        std::string schedule;
        std::string settings;
        std::string twentieth;  // the last line told of
        // Twenty of the 1000 are told, which leaves 980.
        std::string count;
    } rows[] = {
        {"the schedule", kSchedule + repeated("2455\r\n", 1000), kSettings, "ZENTOR.INI line 44: its hour field \"24\"",
         "ZENTOR.INI: 980 more warnings about its lines are left out"},
        {"the settings", kSchedule, "MAXMAXFRAME=4\r\n" + repeated(" MINMAXFRAME=1\r\n", 1000),
         "HALYX.INI line 21: looks like MINMAXFRAME=", "HALYX.INI: 980 more warnings about its lines are left out"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Only --check is looked at below, as it warns about both files and so serves both rows.
        Checked checked = checkAndList(row.schedule, row.settings);
        EXPECT_EQ(checked.check.status, 0);
        std::vector<std::string> lines = linesOf(checked.check.err);
        // Twenty warnings and the count. Fatal, unlike the other checks, because the elements 19
        // and 20 are read next and must exist.
        ASSERT_EQ(lines.size(), 21u) << checked.check.err;
        EXPECT_EQ(lines[19].rfind("zentor: warning: " + row.twentieth, 0), 0u) << lines[19];
        // Compared whole, not as a prefix like the line before it, so nothing may follow the
        // count's text.
        EXPECT_EQ(lines[20], "zentor: warning: " + row.count);
    }
}

}  // namespace
}  // namespace zentor::e2e
