// Writing lines: the bytes of each text and CR LF, the 512-byte buffer, the deferred cut of the
// file, full disks and refused writes.
#include <gtest/gtest.h>

#include <algorithm>

#include "io/channels.h"
#include "support/sim_run.h"

namespace zentor::sim {
namespace {

struct Writer {
    SimRun run;

    explicit Writer(const char* existing = nullptr) {
        if (existing) run.dos.putFile("C:\\OUT.TXT", existing);
        openChannel(run.rt, "OUT.TXT", 2, ChannelMode::Output);
    }
    void line(const std::string& bytes) {
        Text text = run.text(bytes);
        writeLine(run.rt, 2, text);
        releaseText(run.rt.strings, text);
    }
    std::string file() const { return run.dos.fileBytes("C:\\OUT.TXT").value_or("<missing>"); }
    // The byte counts of the system writes so far, the cut of the file included as 0.
    std::vector<uint16_t> writes() const {
        std::vector<uint16_t> counts;
        for (const SimCall& call : run.dos.calls)
            if (call.op == SimOp::Write) counts.push_back(call.count);
        return counts;
    }
};

TEST(WriteLine, TextsReachTheFileUnchangedEachFollowedByCrLf) {
    using Texts = std::vector<std::string>;
    struct Row {
        const char* what;
        Texts texts;
        std::string file;
    } rows[] = {
        {"an empty text", {""}, "\r\n"},
        {"a 1,000-byte text", {std::string(1000, 'k')}, std::string(1000, 'k') + "\r\n"},
        {"Ctrl-Z and LF inside a text", {"A\x1a" "B\nC"}, "A\x1a" "B\nC\r\n"},
        {"CR, TAB and NUL inside a text", {std::string("a\rb\tc\0d", 7)}, std::string("a\rb\tc\0d\r\n", 9)},
        {"many lines", {"one", "", "three"}, "one\r\n\r\nthree\r\n"},
        {"nothing at all", {}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Writer out("an older and longer content that must go");
        for (const auto& text : row.texts) out.line(text);
        closeChannel(out.run.rt, 2);
        EXPECT_EQ(out.file(), row.file);
    }
}

TEST(WriteLine, AnExistingFileIsCutAtTheFirstWriteOutAndNotBefore) {
    Writer out(std::string(10000, 'o').c_str());
    out.line("abc");
    EXPECT_EQ(out.file().size(), 10000u);
    closeChannel(out.run.rt, 2);
    EXPECT_EQ(out.file(), "abc\r\n");
    EXPECT_EQ(out.writes(), (std::vector<uint16_t>{0, 5}));
}

TEST(WriteLine, BufferRulesDecideTheSystemWrites) {
    using Counts = std::vector<uint16_t>;
    struct Row {
        const char* what;
        std::vector<size_t> lengths;
        Counts beforeClose;
        Counts afterClose;
    } rows[] = {
        {"510 bytes and CR LF fill the buffer and stay", {510}, {}, {0, 512}},
        {"one more byte writes the full buffer out", {510, 1}, {0, 512}, {0, 512, 3}},
        {"a text that fills the buffer, then its line end", {512}, {0, 512}, {0, 512, 2}},
        {"less than 512 left after the buffer: buffered", {1022}, {0, 512}, {0, 512, 512}},
        {"the line end then fills the buffer", {1023}, {0, 512, 512}, {0, 512, 512, 1}},
        {"512 left after the buffer: one write", {1024}, {0, 512, 512}, {0, 512, 512, 2}},
        {"a long text goes through in one write", {1100}, {0, 512, 588}, {0, 512, 588, 2}},
        {"a long text after a short one", {100, 2000}, {0, 512, 1590}, {0, 512, 1590, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Writer out;
        std::string expected;
        for (size_t length : row.lengths) {
            std::string text(length, 'w');
            out.line(text);
            expected += text + "\r\n";
        }
        EXPECT_EQ(out.writes(), row.beforeClose);
        closeChannel(out.run.rt, 2);
        EXPECT_EQ(out.writes(), row.afterClose);
        EXPECT_EQ(out.file(), expected);
    }
}

TEST(WriteLine, AFullDiskKeepsWhatWasStoredAndEndsTheChannel) {
    for (size_t stored : {size_t{0}, size_t{300}, size_t{512}, size_t{700}}) {
        SCOPED_TRACE(stored);
        Writer out;
        out.run.dos.drives['C'].capacity = stored;
        std::string all;
        uint16_t error = out.run.errorOf([&] {
            for (int i = 0; i < 100; ++i) {
                std::string text = "line " + std::to_string(i);
                all += text + "\r\n";
                out.line(text);
            }
            closeChannel(out.run.rt, 2);
        });
        EXPECT_EQ(error, kDiskFull);
        EXPECT_EQ(out.file(), all.substr(0, stored));
        EXPECT_EQ(out.run.rt.channels.bound[2], nullptr);
        EXPECT_EQ(out.run.dos.openHandles(), 0u);
        // Closed at once, without a further write-out, and never closed again.
        std::vector<SimOp> after;
        auto shortWrite = std::find_if(out.run.dos.calls.rbegin(), out.run.dos.calls.rend(),
                                       [](const SimCall& c) { return c.op == SimOp::Write; });
        for (auto call = shortWrite.base(); call != out.run.dos.calls.end(); ++call)
            if (call->op == SimOp::Write || call->op == SimOp::Close) after.push_back(call->op);
        EXPECT_EQ(after, std::vector<SimOp>{SimOp::Close});
    }
}

TEST(WriteLine, ARefusedWriteDropsItsBytesAndTheChannelStaysOpen) {
    struct Row {
        const char* what;
        dos::Error extended;
        uint16_t error;
    } rows[] = {
        {"sharing violation", dos::kSharingViolation, kPermissionDenied},
        {"lock violation", dos::kLockViolation, kPermissionDenied},
        {"other refusal", dos::kAccessDenied, kPathFileAccessError},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Writer out;
        out.line(std::string(510, 'a'));
        out.run.dos.faults.add(SimFault::dosError(opBit(SimOp::Write), 2, dos::kAccessDenied, row.extended));
        EXPECT_EQ(out.run.errorOf([&] { out.line("b"); }), row.error);
        // The end of the run closed the channel: nothing was left waiting to be written.
        EXPECT_EQ(out.run.rt.end.currentError, row.error);
        EXPECT_EQ(out.run.dos.openHandles(), 0u);
        EXPECT_EQ(out.file(), "");
        EXPECT_EQ(out.writes(), (std::vector<uint16_t>{0, 512}));
    }
}

TEST(WriteLine, ChannelsThatCannotBeWritten) {
    struct Row {
        uint16_t channel;
        uint16_t error;
    } rows[] = {{0, kBadFileNameOrNumber}, {3, kBadFileNameOrNumber}, {256, kBadFileNameOrNumber}, {1, kBadFileMode}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.channel);
        Writer out;
        out.run.dos.putFile("C:\\IN.TXT", "x");
        openChannel(out.run.rt, "IN.TXT", 1, ChannelMode::Input);
        EXPECT_EQ(out.run.errorOf([&] { writeLine(out.run.rt, row.channel, kEmptyText); }), row.error);
    }
}

TEST(WriteLine, AWriteProtectedDiskIsPermissionDenied) {
    Writer out;
    out.run.dos.drives['C'].writeProtected = true;
    out.line("x");
    EXPECT_EQ(out.run.errorOf([&] { closeChannel(out.run.rt, 2); }), kPermissionDenied);
    EXPECT_EQ(out.run.dos.callCount(SimOp::ResetDisk), 1u);
    EXPECT_EQ(out.run.rt.channels.bound[2], nullptr);
    EXPECT_EQ(out.run.dos.openHandles(), 0u);
}

}  // namespace
}  // namespace zentor::sim
