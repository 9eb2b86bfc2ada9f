// The end of a run: the normal end, the failure report byte for byte, the key prompt, and
// failures that happen while the files are being closed.
#include <gtest/gtest.h>

#include "app/run_ends.h"
#include "app/start_up.h"
#include "errors/errors.h"
#include "io/channels.h"
#include "support/reports.h"
#include "support/sim_run.h"

namespace zentor::sim {
namespace {

// A run after start-up, with the console's output redirected unless asked otherwise.
struct Started : SimRun {
    // Redirection and the break flag are set before startUp, so that start-up finds them as a real
    // run would. The flag's value 1 is what later tests expect to see set back when the run ends.
    explicit Started(bool interactive = false) {
        if (!interactive) dos.redirectOutput();
        dos.breakFlag = 1;
        startUp(rt);
        // Forgets what start-up itself did, so that the tests can compare whole lists of calls and
        // break settings with those of the run's end.
        dos.calls.clear();
        dos.breakSettings.clear();
    }
};

// The last three rows, 1, 6 and 255, are numbers without a text of their own and share the
// fallback text.
TEST(FailureReport, EveryErrorTextByteForByte) {
    struct Row {
        uint16_t error;
        const char* text;
    } rows[] = {
        {5, "Illegal function call"},   {7, "Out of memory"},
        {13, "Type mismatch"},          {14, "Out of string space"},
        {25, "Device fault"},           {52, "Bad file name or number"},
        {53, "File not found"},         {54, "Bad file mode"},
        {55, "File already open"},      {57, "Device I/O error"},
        {58, "File already exists"},    {61, "Disk full"},
        {62, "Input past end of file"}, {64, "Bad file name"},
        {67, "Too many files"},         {68, "Device unavailable"},
        {70, "Permission denied"},      {71, "Disk not ready"},
        {72, "Disk-media error"},       {74, "Rename across disks"},
        {75, "Path/File access error"}, {76, "Path not found"},
        {1, "Unprintable error"},       {6, "Unprintable error"},
        {255, "Unprintable error"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.error);
        Started run;
        // Two different values, one with a leading zero, so that swapped halves or a dropped digit
        // would show in the report.
        run.rt.location = {0x1A2B, 0x03CD};
        EXPECT_EQ(run.exitOf([&] { raiseError(run.rt, static_cast<ErrorNumber>(row.error)); }), 255);
        EXPECT_EQ(run.dos.console, reportFor(row.text, 0x1A2B, 0x03CD));
        // The line between the two line ends is 40 characters longer than the text.
        EXPECT_EQ(run.dos.console.size() - 4, std::string(row.text).size() + 40);
    }
}

TEST(FailureReport, MemoryFailuresNameNoModuleAndLeaveBreakCheckingOff) {
    struct Row {
        ErrorNumber error;
        const char* text;
    } rows[] = {{kDosMemoryArenaError, "DOS memory-arena error"}, {kFarHeapCorrupt, "Far heap corrupt"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Nothing is redirected here, so the missing prompt comes from the kind of error and not
        // from redirection.
        Started run(true);
        EXPECT_EQ(run.exitOf([&] { raiseError(run.rt, static_cast<ErrorNumber>(row.error)); }), 255);
        EXPECT_EQ(run.dos.console, std::string("\r\n") + row.text + "\r\n");
        EXPECT_EQ(run.dos.keyWaits, 0);
        // No break setting at all may be made on this path, whereas an ordinary failure sets the
        // flag back to 1.
        EXPECT_TRUE(run.dos.breakSettings.empty());
    }
}

TEST(FailureReport, ThePromptWaitsOnlyWhenNothingIsRedirected) {
    struct Row {
        bool inputRedirected, outputRedirected, prompt;
    } rows[] = {{false, false, true}, {true, false, false}, {false, true, false}, {true, true, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.inputRedirected << row.outputRedirected);
        Started run(true);
        // The flags are overwritten after start-up, in the state that the run's end consults, so
        // each of the four combinations can be tried from the same start.
        run.rt.end.inputRedirected = row.inputRedirected;
        run.rt.end.outputRedirected = row.outputRedirected;
        run.rt.location = {0, kFileNotFound};
        run.dos.typedAhead = {'a', 'b'};
        run.dos.keysToCome = {'k'};
        EXPECT_EQ(run.exitOf([&] { raiseError(run.rt, kFileNotFound); }), 255);
        std::string report = reportFor("File not found", 0, kFileNotFound);
        EXPECT_EQ(run.dos.console, row.prompt ? report + kPrompt : report);
        // Keys typed before the prompt do not end the wait; the prompt waits for a new one.
        EXPECT_EQ(run.dos.keyWaits, row.prompt ? 1 : 0);
        // The key still to come is used up exactly when there was a prompt; without one it must
        // stay unread.
        EXPECT_EQ(run.dos.keysToCome.empty(), row.prompt);
        // The keyboard is flushed, then waited on, after the prompt's text; flushed again, then
        // the line ends.
        std::vector<std::pair<uint16_t, uint16_t>> flushes;
        // For a keyboard flush the recorded count is the function asked for, and the recorded
        // handle is compared with the length of the console output at that moment.
        for (const SimCall& call : run.dos.calls)
            if (call.op == SimOp::FlushKeyboard) flushes.emplace_back(call.count, call.handle);
        // The 2 taken off is the CR LF that ends the prompt, which is output only after the key
        // has come. Both flushes thus see the same console length.
        uint16_t prompted = static_cast<uint16_t>(report.size() + std::string(kPrompt).size() - 2);
        using Flushes = std::vector<std::pair<uint16_t, uint16_t>>;
        EXPECT_EQ(flushes, row.prompt ? (Flushes{{0x07, prompted}, {0x00, prompted}}) : Flushes{});
        // The break flag is set back once in every combination, with or without a prompt.
        EXPECT_EQ(run.dos.breakSettings, std::vector<uint8_t>{1});
    }
}

TEST(RunEnd, TheNormalEndClosesEverythingAndSaysNothing) {
    Started run(true);
    openChannel(run.rt, "A.TXT", 2, ChannelMode::Output);
    Text line = run.text("waiting in the buffer");
    // The line is short enough to stay in the channel's buffer, so its bytes in the file below
    // show that the end of the run wrote them out.
    writeLine(run.rt, 2, line);
    EXPECT_EQ(run.exitOf([&] { endRun(run.rt); }), 0);
    EXPECT_EQ(run.dos.fileBytes("C:\\A.TXT"), "waiting in the buffer\r\n");
    EXPECT_EQ(run.dos.console, "");
    EXPECT_EQ(run.dos.openHandles(), 0u);
    EXPECT_EQ(run.dos.breakSettings, std::vector<uint8_t>{1});
}

// Three files wait to be written when the run fails, and the first of them fails again while being
// closed. Closing must go on with the other two, and the prompt must come once, after both
// reports.
TEST(RunEnd, AFailureWhileClosingGivesASecondReportAndOnePrompt) {
    Started run(true);
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) {
        // The letter gives the channel: 'A' is 1, 'B' is 2 and 'C' is 3.
        uint16_t channel = static_cast<uint16_t>(name[0] - 'A' + 1);
        openChannel(run.rt, name, channel, ChannelMode::Output);
        writeLine(run.rt, channel, kEmptyText);
    }
    // Both reports must show this location, since a failure during closing keeps that of the first
    // failure.
    run.rt.location = {0, 0x0074};
    run.dos.keysToCome = {'k'};
    // A's write-out is its first write after the cut of the file.
    run.dos.faults.add(SimFault::dosError(opBit(SimOp::Write), 2, dos::kAccessDenied));
    EXPECT_EQ(run.exitOf([&] { raiseError(run.rt, kFileNotFound); }), 255);
    EXPECT_EQ(run.dos.console, reportFor("File not found", 0, 0x0074) +
                                   reportFor("Path/File access error", 0, 0x0074) + kPrompt);
    EXPECT_EQ(run.dos.keyWaits, 1);
    // The file was cut before its write-out was refused, so it is left empty, while B and C
    // receive their lines.
    EXPECT_EQ(run.dos.fileBytes("C:\\A.TXT"), "");
    EXPECT_EQ(run.dos.fileBytes("C:\\B.TXT"), "\r\n");
    EXPECT_EQ(run.dos.fileBytes("C:\\C.TXT"), "\r\n");
    EXPECT_EQ(run.dos.openHandles(), 0u);
}

// The run was ending normally, yet the failed write-out turns status 0 into 255. The output is
// redirected, so the console holds the one report and no prompt.
TEST(RunEnd, AFailureWhileEndingNormallyIsReportedOnce) {
    Started run;
    openChannel(run.rt, "A.TXT", 2, ChannelMode::Output);
    writeLine(run.rt, 2, kEmptyText);
    // The waiting line is the two bytes CR LF and the drive takes one, so the CR is stored and the
    // LF is not. That partial write is what counts as a full disk.
    run.dos.drives['C'].capacity = 1;
    run.rt.location = {0, 0x0074};
    EXPECT_EQ(run.exitOf([&] { endRun(run.rt); }), 255);
    EXPECT_EQ(run.dos.console, reportFor("Disk full", 0, 0x0074));
    EXPECT_EQ(run.dos.fileBytes("C:\\A.TXT"), "\r");
    EXPECT_EQ(run.rt.end.currentError, kDiskFull);
}

}  // namespace
}  // namespace zentor::sim
