// Reading lines: the byte rules of text files, the end of a file, and the refill of the buffer.
#include <gtest/gtest.h>

#include "io/channels.h"
#include "support/sim_run.h"

namespace zentor::sim {
namespace {

// Opens the bytes as channel 1 and reads them the way the program does.
std::vector<std::string> readAll(SimRun& run, const std::string& bytes) {
    // The file is stored by full path but opened by its bare name, so the simulated current
    // directory has to be the root of C:.
    run.dos.putFile("C:\\F.TXT", bytes);
    openChannel(run.rt, "F.TXT", 1, ChannelMode::Input);
    std::vector<std::string> lines;
    // The end has to be asked before each read, because readLine raises an error once nothing is
    // left.
    while (!channelAtEnd(run.rt, 1)) {
        Text line = readLine(run.rt, 1);
        // The bytes are copied out while the text is still held; only then may its string space be
        // given back.
        lines.push_back(run.bytesOf(line));
        releaseText(run.rt.strings, line);
    }
    return lines;
}

// A CR ends a line and takes an LF directly after it along. An LF anywhere else is data, and so is
// a CR directly after such an LF: A LF LF CR CR B keeps the first CR, and the second one ends the
// line.
TEST(ReadLine, ByteRulesOfTextFiles) {
    using Lines = std::vector<std::string>;
    // The NUL row passes its length, since a plain literal would stop at the NUL. The Ctrl-Z
    // literals are split because C and D are hex digits and would join the escape. In the refill
    // row 511 characters and the CR fill the first 512-byte read, so the LF comes with the second
    // and must still be dropped.
    struct Row {
        const char* what;
        std::string bytes;
        Lines lines;
    } rows[] = {
        {"empty file", "", {}},
        {"CR LF", "A\r\nB\r\n", {"A", "B"}},
        {"no terminator on the last line", "A\r\nB", {"A", "B"}},
        {"an empty line", "A\r\n\r\n", {"A", ""}},
        {"a lone CR", "A\rB", {"A", "B"}},
        {"LF alone is data", "A\nB\n", {"A\nB\n"}},
        {"LF CR keeps both", "A\n\rB\r\n", {"A\n\rB"}},
        {"a run of LFs, then CR", "A\n\n\r\rB", {"A\n\n\r", "B"}},
        {"CR CR LF", "A\r\r\n", {"A", ""}},
        {"NUL is dropped", std::string("A\0B\r\n", 5), {"AB"}},
        {"Ctrl-Z ends the file", "AB\x1a" "CD\r\n", {"AB"}},
        {"Ctrl-Z after the last line", "A\r\n\x1a", {"A"}},
        {"Ctrl-Z right after a CR", "A\r\x1a\r\nB", {"A"}},
        {"tabs, blanks and high bytes are data", " \tA\x82\xff\r\n", {" \tA\x82\xff"}},
        {"CR ends the file's last byte", "A\r", {"A"}},
        {"CR LF split across the refill", std::string(511, 'x') + "\r\nB\r\n", {std::string(511, 'x'), "B"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SimRun run;
        EXPECT_EQ(readAll(run, row.bytes), row.lines);
    }
}

TEST(ReadLine, TheEndIsKnownOnlyAfterTheLastByteIsTaken) {
    SimRun run;
    run.dos.putFile("C:\\F.TXT", "A\r\nB");
    openChannel(run.rt, "F.TXT", 1, ChannelMode::Input);
    EXPECT_EQ(channelAtEnd(run.rt, 1), 0);
    EXPECT_EQ(run.bytesOf(readLine(run.rt, 1)), "A");
    EXPECT_EQ(channelAtEnd(run.rt, 1), 0);
    EXPECT_EQ(run.bytesOf(readLine(run.rt, 1)), "B");
    // True is -1, not 1. B has no terminator, so reading it runs up to the end of the file.
    EXPECT_EQ(channelAtEnd(run.rt, 1), -1);
    EXPECT_EQ(run.errorOf([&] { readLine(run.rt, 1); }), kInputPastEndOfFile);
}

TEST(ReadLine, AfterCtrlZNothingMoreIsReadEvenWhenTheFileGrows) {
    SimRun run;
    run.dos.putFile("C:\\F.TXT", "AB\x1a" "CD\r\n");
    openChannel(run.rt, "F.TXT", 1, ChannelMode::Input);
    EXPECT_EQ(run.bytesOf(readLine(run.rt, 1)), "AB");
    run.dos.putFile("C:\\F.TXT", "AB\x1a" "CD\r\nmore\r\n");
    // Counted once the line is read, so the last check shows that neither the end tests nor the
    // refused read went back to DOS.
    size_t reads = run.dos.callCount(SimOp::Read);
    EXPECT_EQ(channelAtEnd(run.rt, 1), -1);
    EXPECT_EQ(channelAtEnd(run.rt, 1), -1);
    EXPECT_EQ(run.errorOf([&] { readLine(run.rt, 1); }), kInputPastEndOfFile);
    EXPECT_EQ(run.dos.callCount(SimOp::Read), reads);
}

TEST(ReadLine, EachReadServesUpTo512BytesAndAnEmptyReadFindsTheEnd) {
    SimRun run;
    // 998 characters and CR LF make 1000 bytes, so the reads bring 512, 488 and 0. The short
    // second read is not taken as the end.
    std::string line(998, 'x');
    readAll(run, line + "\r\n");
    std::vector<uint16_t> asked;
    for (const SimCall& call : run.dos.calls)
        if (call.op == SimOp::Read) asked.push_back(call.count);
    EXPECT_EQ(asked, (std::vector<uint16_t>{512, 512, 512}));
    EXPECT_EQ(run.dos.callCount(SimOp::Read), 3u);
}

TEST(ReadLine, LongLinesComeBackWholeUpToTheLongestAText) {
    struct Row {
        size_t length;
        uint16_t error;
    } rows[] = {{300, 0}, {255, 0}, {256, 0}, {32766, 0}, {32767, kIllegalFunctionCall}, {40000, kIllegalFunctionCall}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.length);
        SimRun run;
        std::string line(row.length, 'q');
        // Distinct first and last characters show up a line that lost or shifted a byte at either
        // end.
        line[0] = 'p';
        line.back() = 'r';
        std::vector<std::string> lines;
        EXPECT_EQ(run.errorOf([&] { lines = readAll(run, line + "\r\nnext\r\n"); }), row.error);
        if (!row.error) {
            EXPECT_EQ(lines, (std::vector<std::string>{line, "next"}));
        }
    }
}

TEST(ReadLine, ALineTheStringSpaceCannotHoldIsOutOfStringSpace) {
    // The line is shorter than the 1000 bytes of string space and still does not fit, so its
    // length alone does not decide.
    SimRun run(1000);
    EXPECT_EQ(run.errorOf([&] { readAll(run, std::string(600, 'x') + "\r\n"); }), kOutOfStringSpace);
}

TEST(ReadLine, ChannelsThatCannotBeRead) {
    // Channel 2 is open for output, and there the two calls differ: the end test objects to the
    // mode, the read reports the end of input.
    struct Row {
        uint16_t channel;
        uint16_t atEndError;
        uint16_t readError;
    } rows[] = {
        {0, kBadFileNameOrNumber, kBadFileNameOrNumber},
        {3, kBadFileNameOrNumber, kBadFileNameOrNumber},
        {256, kBadFileNameOrNumber, kBadFileNameOrNumber},
        {2, kBadFileMode, kInputPastEndOfFile},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.channel);
        for (bool reading : {false, true}) {
            SimRun run;
            run.dos.putFile("C:\\F.TXT", "A\r\n");
            openChannel(run.rt, "F.TXT", 1, ChannelMode::Input);
            openChannel(run.rt, "OUT.TXT", 2, ChannelMode::Output);
            uint16_t error = run.errorOf([&] {
                if (reading) readLine(run.rt, row.channel);
                else channelAtEnd(run.rt, row.channel);
            });
            EXPECT_EQ(error, reading ? row.readError : row.atEndError);
        }
    }
}

TEST(ReadLine, SeveralInputChannelsOnOneFileKeepTheirOwnPlace) {
    SimRun run;
    run.dos.putFile("C:\\F.TXT", "A\r\nB\r\n");
    openChannel(run.rt, "F.TXT", 1, ChannelMode::Input);
    openChannel(run.rt, "F.TXT", 2, ChannelMode::Input);
    EXPECT_EQ(run.bytesOf(readLine(run.rt, 1)), "A");
    EXPECT_EQ(run.bytesOf(readLine(run.rt, 1)), "B");
    EXPECT_EQ(run.bytesOf(readLine(run.rt, 2)), "A");
}

TEST(ReadLine, ARefusedReadIsAPermissionOrAccessError) {
    struct Row {
        // DOS answers access denied in each row; the extended error tells the cases apart, and
        // under version 2 it has no effect.
        const char* what;
        dos::Error extended;
        uint8_t major;
        uint16_t error;
    } rows[] = {
        {"sharing violation", dos::kSharingViolation, 5, kPermissionDenied},
        {"lock violation", dos::kLockViolation, 5, kPermissionDenied},
        {"other refusal", dos::kAccessDenied, 5, kPathFileAccessError},
        {"DOS 2 cannot tell a sharing violation", dos::kSharingViolation, 2, kPathFileAccessError},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SimRun run;
        run.setVersion(row.major, 20);
        run.dos.putFile("C:\\F.TXT", "A\r\n");
        openChannel(run.rt, "F.TXT", 1, ChannelMode::Input);
        // Armed after the open and for reads only, so the error can come from nothing but
        // readLine.
        run.dos.faults.add(SimFault::dosError(opBit(SimOp::Read), 1, dos::kAccessDenied, row.extended));
        EXPECT_EQ(run.errorOf([&] { readLine(run.rt, 1); }), row.error);
    }
}

}  // namespace
}  // namespace zentor::sim
