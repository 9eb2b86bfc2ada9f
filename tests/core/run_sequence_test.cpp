// Whole runs on the simulated DOS: what each leaves on disk and on the console, and the order of
// the file operations.
#include <gtest/gtest.h>

#include <map>

#include "app/buffered_rewrite.h"
#include "app/run_sequence.h"
#include "reference/reference.h"
#include "support/reports.h"
#include "support/sim_run.h"
#include "support/worked_example.h"

namespace zentor::sim {
namespace {

using Files = std::map<std::string, std::string>;

Files filesOnC(const SimDos& dos) {
    Files files;
    for (const auto& entry : dos.drives.at('C').root.entries) files[entry->name] = entry->bytes;
    return files;
}

struct RunRow {
    const char* what;
    ClockReading clock;
    Files before;
    int status;
    std::string console;
    Files after;
    void (*setUp)(SimRun&) = nullptr;
};

const std::string kSchedule = kExampleSchedule;
const std::string kSettings = kExampleSettings;
const std::string kRewritten = kExampleRewritten;
// Fifteen minutes past seven selects the schedule entry for hour 07. In an entry such as 0741 the
// first two digits are the hour, the third becomes the MAXMAXFRAME value (4) and the fourth the
// MINMAXFRAME value (1).
constexpr ClockReading k0715{7, 15, 0, 0};

TEST(RunSequence, WhatEachRunLeavesBehind) {
    // Failing rows show how far a run got. With the disk full, the capacity is the two input files
    // plus 10 bytes, so ZENTOR.SWP holds the first 10 bytes of the new text and HALYX.INI is
    // untouched: the failure at 0071 comes before the delete at 0072. A read-only HALYX.INI stops
    // the run at 0072 itself, so there the swap file is complete. Among the schedules, 0741, 0799,
    // -% succeeds because the lookup stops at its first match, while e&11 ahead of 0741 ends the
    // run before the match is reached.
    const RunRow rows[] = {
        {"the worked example", k0715, {{"ZENTOR.INI", kSchedule}, {"HALYX.INI", kSettings}}, 0, "",
         {{"ZENTOR.INI", kSchedule}, {"HALYX.INI", kRewritten}}},
        {"no entry for the hour", {12, 0, 0, 0}, {{"ZENTOR.INI", kSchedule}, {"HALYX.INI", kSettings}}, 0, "",
         {{"ZENTOR.INI", kSchedule}, {"HALYX.INI", kSettings}}},
        {"an empty schedule", k0715, {{"ZENTOR.INI", ""}, {"HALYX.INI", kSettings}}, 0, "",
         {{"ZENTOR.INI", ""}, {"HALYX.INI", kSettings}}},
        {"comments only", k0715, {{"ZENTOR.INI", "#0741\r\n"}, {"HALYX.INI", kSettings}}, 0, "",
         {{"ZENTOR.INI", "#0741\r\n"}, {"HALYX.INI", kSettings}}},
        {"no schedule", k0715, {{"HALYX.INI", kSettings}, {"ZENTOR.SWP", "stale"}}, 255,
         reportAt("File not found", 0x0020), {{"HALYX.INI", kSettings}, {"ZENTOR.SWP", "stale"}}},
        {"an entry but no settings file", k0715, {{"ZENTOR.INI", kSchedule}}, 255,
         reportAt("File not found", 0x0040), {{"ZENTOR.INI", kSchedule}}},
        {"an empty settings file", k0715, {{"ZENTOR.INI", kSchedule}, {"HALYX.INI", ""}}, 0, "",
         {{"ZENTOR.INI", kSchedule}, {"HALYX.INI", ""}}},
        {"a stale swap file is replaced and consumed", k0715,
         {{"ZENTOR.INI", kSchedule}, {"HALYX.INI", kSettings}, {"ZENTOR.SWP", std::string(3000, 's')}}, 0, "",
         {{"ZENTOR.INI", kSchedule}, {"HALYX.INI", kRewritten}}},
        {"a stale swap file stays when the hour has no entry", {12, 0, 0, 0},
         {{"ZENTOR.INI", kSchedule}, {"HALYX.INI", kSettings}, {"ZENTOR.SWP", "stale"}}, 0, "",
         {{"ZENTOR.INI", kSchedule}, {"HALYX.INI", kSettings}, {"ZENTOR.SWP", "stale"}}},
        {"the first of two entries counts, and nothing after it is read", k0715,
         {{"ZENTOR.INI", "0741\r\n0799\r\n-%\r\n"}, {"HALYX.INI", "MaxMaxFrame=0\r\n"}}, 0, "",
         {{"ZENTOR.INI", "0741\r\n0799\r\n-%\r\n"}, {"HALYX.INI", "MAXMAXFRAME=4\r\n"}}},
        {"13:59:59.60 is hour 14", {13, 59, 59, 60},
         {{"ZENTOR.INI", "1311\r\n1422\r\n"}, {"HALYX.INI", "minmaxframe=\r\n"}}, 0, "",
         {{"ZENTOR.INI", "1311\r\n1422\r\n"}, {"HALYX.INI", "MINMAXFRAME=2\r\n"}}},
        {"an hour field that is not a value", k0715, {{"ZENTOR.INI", "e&11\r\n0741\r\n"}, {"HALYX.INI", kSettings}},
         255, reportAt("Type mismatch", 0x0030),
         {{"ZENTOR.INI", "e&11\r\n0741\r\n"}, {"HALYX.INI", kSettings}}},
        {"a read-only settings file", k0715, {{"ZENTOR.INI", kSchedule}, {"HALYX.INI", kSettings}}, 255,
         reportAt("Path/File access error", 0x0072),
         {{"ZENTOR.INI", kSchedule}, {"HALYX.INI", kSettings}, {"ZENTOR.SWP", kRewritten}},
         [](SimRun& r) { r.dos.putFile("C:\\HALYX.INI", kSettings, dos::kReadOnly); }},
        {"a read-only swap file", k0715,
         {{"ZENTOR.INI", kSchedule}, {"HALYX.INI", kSettings}, {"ZENTOR.SWP", "old"}}, 255,
         reportAt("Path/File access error", 0x0050),
         {{"ZENTOR.INI", kSchedule}, {"HALYX.INI", kSettings}, {"ZENTOR.SWP", "old"}},
         [](SimRun& r) { r.dos.putFile("C:\\ZENTOR.SWP", "old", dos::kReadOnly); }},
        {"the engine holds its settings file", k0715, {{"ZENTOR.INI", kSchedule}, {"HALYX.INI", kSettings}}, 255,
         reportAt("Permission denied", 0x0040), {{"ZENTOR.INI", kSchedule}, {"HALYX.INI", kSettings}},
         [](SimRun& r) { r.dos.holdElsewhere("C:\\HALYX.INI"); }},
        {"the disk fills while the swap file is written", k0715,
         {{"ZENTOR.INI", kSchedule}, {"HALYX.INI", kSettings}}, 255, reportAt("Disk full", 0x0071),
         {{"ZENTOR.INI", kSchedule}, {"HALYX.INI", kSettings}, {"ZENTOR.SWP", std::string(kRewritten).substr(0, 10)}},
         [](SimRun& r) { r.dos.drives['C'].capacity = kSchedule.size() + kSettings.size() + 10; }},
        {"settings lines without CR LF get CR LF", k0715,
         {{"ZENTOR.INI", kSchedule}, {"HALYX.INI", "a\rb\r\nMINMAXFRAME=7"}}, 0, "",
         {{"ZENTOR.INI", kSchedule}, {"HALYX.INI", "A\r\nB\r\nMINMAXFRAME=1\r\n"}}},
        {"a schedule of LF-ended lines is one line", k0715,
         {{"ZENTOR.INI", "1111\n0741\n"}, {"HALYX.INI", kSettings}}, 0, "",
         {{"ZENTOR.INI", "1111\n0741\n"}, {"HALYX.INI", kSettings}}},
    };
    for (const RunRow& row : rows) {
        SCOPED_TRACE(row.what);
        SimRun run;
        // With output redirected, a failed run prints its report and neither prompts nor waits for
        // a key, so the console text can be compared with reportAt alone.
        // AFailedRunPromptsOnTheConsole covers the other case.
        run.dos.redirectOutput();
        run.dos.clock = row.clock;
        // putFile takes a full DOS path, while the row's map holds the bare name.
        for (const auto& [name, bytes] : row.before) run.dos.putFile("C:\\" + name, bytes);
        // This has to follow the loop above: the read-only rows put the same path again with the
        // attribute added, and holding HALYX.INI needs the file to be there.
        if (row.setUp) row.setUp(run);
        EXPECT_EQ(run.runProgram(), row.status);
        EXPECT_EQ(run.dos.console, row.console);
        // The whole map is compared, so names and bytes must both match, with nothing extra on the
        // drive.
        EXPECT_EQ(filesOnC(run.dos), row.after);
        // Failed runs are held to this too: wherever the run stops, the files it had opened must
        // be closed by the time it ends.
        EXPECT_EQ(run.dos.openHandles(), 0u);
        // One reading serves the whole run, so the hour cannot change halfway through. The count
        // is 1 even in the row with no schedule, where opening the first file already fails.
        EXPECT_EQ(run.dos.callCount(SimOp::ReadClock), 1u);
    }
}

// Compares one successful run call by call. The order protects the settings: the old HALYX.INI is
// deleted only after the new text has been written to ZENTOR.SWP and that file closed.
TEST(RunSequence, FileOperationsComeInTheirOrderAndNoOthers) {
    SimRun run;
    run.dos.clock = k0715;
    run.dos.putFile("C:\\ZENTOR.INI", kSchedule);
    run.dos.putFile("C:\\HALYX.INI", kSettings);
    ASSERT_EQ(run.runProgram(), 0);
    std::vector<std::string> operations;
    // Also serves as the filter: an operation that is not in this map is left out of the
    // comparison.
    const std::map<SimOp, std::string> names = {
        {SimOp::ReadClock, "clock"},  {SimOp::Open, "open"},     {SimOp::Create, "create"},
        {SimOp::Read, "read"},        {SimOp::Write, "write"},   {SimOp::Close, "close"},
        {SimOp::FindFirst, "find"},   {SimOp::FindNext, "next"}, {SimOp::Delete, "delete"},
        {SimOp::Rename, "rename"},
    };
    for (const SimCall& call : run.dos.calls) {
        auto name = names.find(call.op);
        // Start-up makes calls of its own, such as the version, memory and break requests, and
        // these are dropped here. Their order is tested in start_up_test.cpp.
        if (name == names.end()) continue;
        std::string text = name->second;
        if (!call.path.empty()) text += " " + call.path;
        // The count tells the two writes apart: a DOS write of 0 bytes cuts the file at its
        // current position, while the other carries the text. Counts of reads are not compared
        // here.
        if (call.op == SimOp::Write) text += " " + std::to_string(call.count);
        operations.push_back(text);
    }
    // The first open of ZENTOR.SWP finds no file, so it is created, closed and opened again. Of
    // the two settings reads, the first brings the whole short file and the second finds its end.
    // The settings file is closed next; the new text has waited in the buffer and is written only
    // when the swap file is closed, after a write of 0 that cuts the file. The delete must precede
    // the rename, because DOS will not rename onto an existing name. It works through a directory
    // search, hence the find before it and the next after it.
    const std::vector<std::string> expected = {
        "clock",
        "open C:\\ZENTOR.INI", "read", "close",
        "open C:\\HALYX.INI",
        "open C:\\ZENTOR.SWP", "create C:\\ZENTOR.SWP", "close", "open C:\\ZENTOR.SWP",
        "read", "read",
        "close", "write 0", "write " + std::to_string(kRewritten.size()), "close",
        "find C:\\HALYX.INI", "delete C:\\HALYX.INI", "next",
        "rename C:\\ZENTOR.SWP -> C:\\HALYX.INI",
    };
    EXPECT_EQ(operations, expected);
}

// Every call site that can fail, made to fail, with the fixed location the README lists. The
// normal ends (0032 and 0074) close no file, so nothing can fail there.
TEST(RunSequence, EachCallSiteReportsItsOwnLocation) {
    using SetUp = void (*)(SimRun&);
    // The number given to dosError picks which call of that operation fails, counted from 1 over
    // the whole run. Read 1 is the schedule, read 2 the first of the settings and read 3 a refill.
    // The same number can land on different call sites: close 1 belongs to 0033 at 07:15 but to
    // 0031 at noon. Write 1 falls at 0071 for the short settings, which stay buffered until the
    // close, and at 0063 for a line of 600 bytes, which overflows a 512-byte buffer.
    struct Row {
        const char* what;
        uint16_t stringSpace;
        ClockReading clock;
        std::string settings;
        SetUp setUp;
        std::string text;
        uint16_t offset;
    } rows[] = {
        {"opening the schedule", kLargestStringSpace, k0715, kSettings,
         [](SimRun& r) { r.dos.drives['C'].root.entries.clear(); }, "File not found", 0x0020},
        {"the lookup", kLargestStringSpace, k0715, kSettings, [](SimRun& r) { r.dos.putFile("C:\\ZENTOR.INI", "E&\r\n"); },
         "Type mismatch", 0x0030},
        {"closing all when the hour has no entry", kLargestStringSpace, {12, 0, 0, 0}, kSettings,
         [](SimRun& r) { r.dos.faults.add(SimFault::dosError(opBit(SimOp::Close), 1, dos::kInvalidHandle)); },
         "Path/File access error", 0x0031},
        {"closing the schedule", kLargestStringSpace, k0715, kSettings,
         [](SimRun& r) { r.dos.faults.add(SimFault::dosError(opBit(SimOp::Close), 1, dos::kInvalidHandle)); },
         "Path/File access error", 0x0033},
        {"opening the settings", kLargestStringSpace, k0715, kSettings,
         [](SimRun& r) { r.dos.faults.add(SimFault::dosError(opBit(SimOp::Open), 2, dos::kFileNotFound)); },
         "File not found", 0x0040},
        {"opening the swap file", kLargestStringSpace, k0715, kSettings,
         [](SimRun& r) { r.dos.putFile("C:\\ZENTOR.SWP", "", dos::kReadOnly); }, "Path/File access error", 0x0050},
        {"the end test's first read", kLargestStringSpace, k0715, kSettings,
         [](SimRun& r) { r.dos.faults.add(SimFault::dosError(opBit(SimOp::Read), 2, dos::kAccessDenied)); },
         "Path/File access error", 0x0060},
        {"a refill inside a line", kLargestStringSpace, k0715, std::string(600, 'x') + "\r\n",
         [](SimRun& r) { r.dos.faults.add(SimFault::dosError(opBit(SimOp::Read), 3, dos::kAccessDenied)); },
         "Path/File access error", 0x0061},
        {"the rewrite", 1000, k0715, std::string(500, 'x') + "\r\n", nullptr, "Out of string space", 0x0062},
        {"a write-out inside a line", kLargestStringSpace, k0715, std::string(600, 'x') + "\r\n",
         [](SimRun& r) { r.dos.faults.add(SimFault::dosError(opBit(SimOp::Write), 1, dos::kAccessDenied)); },
         "Path/File access error", 0x0063},
        {"closing all", kLargestStringSpace, k0715, kSettings,
         [](SimRun& r) { r.dos.faults.add(SimFault::dosError(opBit(SimOp::Write), 1, dos::kAccessDenied)); },
         "Path/File access error", 0x0071},
        {"the delete", kLargestStringSpace, k0715, kSettings,
         [](SimRun& r) { r.dos.putFile("C:\\HALYX.INI", kSettings, dos::kReadOnly); }, "Path/File access error", 0x0072},
        {"the rename", kLargestStringSpace, k0715, kSettings,
         [](SimRun& r) { r.dos.faults.add(SimFault::dosError(opBit(SimOp::Rename), 1, dos::kNotSameDevice)); },
         "Rename across disks", 0x0073},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // String space is fixed when the run is constructed. With 1000 bytes, the line of 500 can
        // be read, getting past 0061, but its rewriting at 0062 finds no room.
        SimRun run(row.stringSpace);
        run.dos.redirectOutput();
        run.dos.clock = row.clock;
        run.dos.putFile("C:\\ZENTOR.INI", kSchedule);
        run.dos.putFile("C:\\HALYX.INI", row.settings);
        // Comes after both files are put, because one row clears the directory and others replace
        // a file with a read-only or malformed one. The row that fails through string space alone
        // has a null setUp.
        if (row.setUp) row.setUp(run);
        EXPECT_EQ(run.runProgram(), 255);
        // The text alone would not tell the sites apart, since many rows share Path/File access
        // error; the offset does.
        EXPECT_EQ(run.dos.console, reportAt(row.text, row.offset));
    }
}

// Lines of every kind, so that runs of lines go from buffer to buffer and every other line takes
// the steps in full, across many buffers: however many bytes a refill asks for (DOS's 512, the
// Linux program's 32 KiB, or sizes that end a fill anywhere in a line), the file is rewritten as
// the rules say, and written 512 bytes a system write, as a byte at a time would write it.
TEST(RunSequence, AMixedFileIsRewrittenWholeIn512ByteWritesWhateverTheReadsAsk) {
    std::string settings;
    // Each group of ten consecutive values of i adds one entry of every kind, so 1500 values give
    // 150 of each, always next to the same neighbours.
    for (int i = 0; i < 1500; ++i) {
        switch (i % 10) {
        case 0: settings += "[Port" + std::to_string(i) + "]\r\nMaxMaxFrame=9\r\nminmaxframe=0\r\n"; break;  // a key and one byte
        case 1: settings += "maxmaxframe=" + std::to_string(i % 10) + " ; night\r\n"; break;
        case 2: settings += "MinMaxFrame=\r\n"; break;
        // Here i ends in 3, so the lengths run from 203 to 313 bytes before the CR LF.
        case 3: settings += std::string(200 + i % 120, 'k') + "\r\n"; break;  // some beyond one piece
        // The next entry begins with the letter l, so this CR stays alone and ends its line
        // without an LF.
        case 4: settings += "lone cr\r"; break;
        case 5: settings += "lf\ninside\r\n"; break;
        // The length is spelled out because building the string from the literal alone would stop
        // at the NUL byte and lose the rest of the line.
        case 6: settings += std::string("nul\0byte\r\n", 10); break;
        case 7: settings += "\nmaxmaxframe=7\r\n"; break;  // an LF that opens a line
        case 8: settings += "MinMaxFrame=" + std::string(40 + i % 90, 'x') + "\r\n"; break;  // its CR a word on
        default: settings += "Key" + std::to_string(i) + "=value_" + std::to_string(i * 7) + "\r\n";
        }
    }
    std::string expected;
    // The expected text comes from the reference functions line by line, with no buffering
    // involved. The 4 and the 1 are the values of the 07 entry. Each line gets CR LF, whichever
    // ending it had.
    for (const std::string& line : reference::textLines(settings)) expected += reference::rewritten(line, 4, 1) + "\r\n";

    // At 13 bytes a fill, even the shortest of the long k lines, 203 bytes, is spread over at
    // least 16 fills. 777 is no multiple or divisor of 512, so the ends of reads and writes drift
    // apart.
    for (uint16_t fillSize : {uint16_t{512}, kFillMost, uint16_t{13}, uint16_t{256}, uint16_t{777}}) {
        SCOPED_TRACE(fillSize);
        SimRun run;
        run.rt.fillSize = fillSize;
        run.dos.clock = k0715;
        run.dos.putFile("C:\\ZENTOR.INI", kSchedule);
        run.dos.putFile("C:\\HALYX.INI", settings);
        ASSERT_EQ(run.runProgram(), 0);
        EXPECT_EQ(run.dos.fileBytes("C:\\HALYX.INI"), expected);
        std::vector<uint16_t> writes;
        for (const SimCall& call : run.dos.calls) {
            if (call.op == SimOp::Write) writes.push_back(call.count);
            if (call.op == SimOp::Read) {
                // Holds for the schedule's read as well as for those of the settings, since the
                // loop looks at every read of the run.
                EXPECT_EQ(call.count, fillSize);
            }
        }
        // The checks below need the cut, at least one full write and a last write; stopping here
        // also keeps front and back from being called on an empty vector.
        ASSERT_GE(writes.size(), 3u);
        EXPECT_EQ(writes.front(), 0);  // the cut of the swap file
        for (size_t i = 1; i + 1 < writes.size(); ++i) EXPECT_EQ(writes[i], 512) << "write " << i;
        // The last write carries what is left: 1000 bytes would go out as 512 and 488. When the
        // size is a multiple of 512 the remainder is 0, yet the last write is a full 512, as no
        // empty write follows it.
        EXPECT_EQ(writes.back(), expected.size() % 512 ? expected.size() % 512 : 512);
    }
}

TEST(RunSequence, AFailedRunPromptsOnTheConsole) {
    // No file is put on the drive, so opening the schedule fails, and the output is left on the
    // console, which brings up the prompt.
    SimRun run;
    // Answers the prompt, so that the wait for a key can end.
    run.dos.keysToCome = {'\r'};
    EXPECT_EQ(run.runProgram(), 255);
    EXPECT_EQ(run.dos.console, reportAt("File not found", 0x0020) + kPrompt);
    EXPECT_EQ(run.dos.keyWaits, 1);
    // Start-up sets the break flag to 0, so a 1 here shows that the end of the run set it back,
    // after a failure too.
    EXPECT_EQ(run.dos.breakFlag, 1);
}

}  // namespace
}  // namespace zentor::sim
