// Opening channels: the checks in their order, the system's refusals, and creation for output.
#include <gtest/gtest.h>

#include <functional>

#include "io/channels.h"
#include "support/sim_run.h"

namespace zentor::sim {
namespace {

constexpr ChannelMode kIn = ChannelMode::Input;
constexpr ChannelMode kOut = ChannelMode::Output;

struct OpenRow {
    const char* what;
    std::function<void(SimRun&)> setUp;
    const char* name;
    uint16_t channel;
    ChannelMode mode;
    uint16_t error;
};

auto withFile(const char* path, uint8_t attributes = dos::kNormal) {
    return [=](SimRun& run) { run.dos.putFile(path, "old", attributes); };
}

auto fault(SimOp op, dos::Error error, dos::Error extended = dos::kNoError, uint32_t nth = 1) {
    return [=](SimRun& run) { run.dos.faults.add(SimFault::dosError(opBit(op), nth, error, extended)); };
}

auto all(std::function<void(SimRun&)> a, std::function<void(SimRun&)> b) {
    return [=](SimRun& run) {
        a(run);
        b(run);
    };
}

void nothing(SimRun&) {}

TEST(OpenChannel, ChecksAndRefusalsGiveTheirErrorNumbers) {
    const std::vector<OpenRow> rows = {
        {"channel 256 is checked first", nothing, "*.INI", 256, kIn, kBadFileNameOrNumber},
        {"empty name", nothing, "", 1, kIn, kBadFileNameOrNumber},
        {"pattern", withFile("C:\\A.INI"), "*.INI", 1, kIn, kBadFileName},
        {"pattern before channel 0", nothing, "A?", 0, kIn, kBadFileName},
        {"channel 0", withFile("C:\\A.INI"), "A.INI", 0, kIn, kBadFileNameOrNumber},
        {"unknown drive", nothing, "E:A.INI", 1, kIn, kDeviceUnavailable},
        {"bad name", nothing, "A;B", 1, kIn, kBadFileName},
        {"missing file for input", nothing, "A.INI", 1, kIn, kFileNotFound},
        {"missing directory for input", nothing, "NODIR\\A.INI", 1, kIn, kPathNotFound},
        {"missing directory for output", nothing, "NODIR\\A.INI", 1, kOut, kPathNotFound},
        {"too many files for input", all(withFile("C:\\A.INI"), [](SimRun& r) { r.dos.handleLimit = 5; }), "A.INI", 1,
         kIn, kTooManyFiles},
        {"too many files for output", all(withFile("C:\\A.INI"), [](SimRun& r) { r.dos.handleLimit = 5; }), "A.INI",
         1, kOut, kTooManyFiles},
        {"held by another process, input",
         all(withFile("C:\\A.INI"), [](SimRun& r) { r.dos.holdElsewhere("C:\\A.INI"); }), "A.INI", 1, kIn,
         kPermissionDenied},
        {"held by another process, output",
         all(withFile("C:\\A.INI"), [](SimRun& r) { r.dos.holdElsewhere("C:\\A.INI"); }), "A.INI", 1, kOut,
         kPermissionDenied},
        {"lock violation", fault(SimOp::Open, dos::kAccessDenied, dos::kLockViolation), "A.INI", 1, kIn,
         kPermissionDenied},
        {"held elsewhere on DOS 2, where no extended error tells why",
         all(withFile("C:\\A.INI"),
             [](SimRun& r) {
                 r.dos.holdElsewhere("C:\\A.INI");
                 r.setVersion(2, 11);
             }),
         "A.INI", 1, kIn, kPathFileAccessError},
        {"read-only file for output", withFile("C:\\A.INI", dos::kReadOnly), "A.INI", 1, kOut, kPathFileAccessError},
        {"a directory", [](SimRun& r) { r.dos.makeDirectory("C:\\SUB"); }, "SUB", 1, kIn, kPathFileAccessError},
        {"any other reason, input", fault(SimOp::Open, dos::kInvalidFunction), "A.INI", 1, kIn, kFileNotFound},
        {"any other reason, output", fault(SimOp::Open, dos::kInvalidFunction), "A.INI", 1, kOut, kTooManyFiles},
        {"creation refused for a full directory",
         all(withFile("C:\\B.INI"), [](SimRun& r) { r.dos.drives['C'].entryLimit = 1; }), "A.INI", 1, kOut,
         kTooManyFiles},
        {"creation refused otherwise", fault(SimOp::Create, dos::kAccessDenied), "A.INI", 1, kOut,
         kPathFileAccessError},
        {"creation refused on DOS 2",
         all(fault(SimOp::Create, dos::kAccessDenied), [](SimRun& r) { r.setVersion(2, 11); }), "A.INI", 1, kOut,
         kTooManyFiles},
        {"creation fails for another reason", fault(SimOp::Create, dos::kInvalidFunction), "A.INI", 1, kOut,
         kTooManyFiles},
        {"creation's close fails", fault(SimOp::Close, dos::kInvalidHandle), "A.INI", 1, kOut, kTooManyFiles},
        {"reopening after creation finds too many files", fault(SimOp::Open, dos::kTooManyOpenFiles, dos::kNoError, 2), "A.INI",
         1, kOut, kTooManyFiles},
        {"reopening after creation is refused", fault(SimOp::Open, dos::kAccessDenied, dos::kNoError, 2), "A.INI", 1, kOut,
         kPathFileAccessError},
    };
    for (const OpenRow& row : rows) {
        SCOPED_TRACE(row.what);
        SimRun run;
        row.setUp(run);
        EXPECT_EQ(run.errorOf([&] { openChannel(run.rt, row.name, row.channel, row.mode); }), row.error);
        if (row.channel < kChannelCount) {
            EXPECT_EQ(run.rt.channels.bound[row.channel], nullptr);
        }
    }
}

TEST(OpenChannel, AFileIsOpenOnSeveralChannelsOnlyForReading) {
    struct Row {
        ChannelMode first, second;
        uint16_t error;
    } rows[] = {
        {kIn, kIn, 0},
        {kIn, kOut, kFileAlreadyOpen},
        {kOut, kIn, kFileAlreadyOpen},
        {kOut, kOut, kFileAlreadyOpen},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.first) << int(row.second));
        SimRun run;
        run.dos.putFile("C:\\A.INI", "x");
        openChannel(run.rt, "A.INI", 1, row.first);
        // Another spelling of the same file is the same path.
        EXPECT_EQ(run.errorOf([&] { openChannel(run.rt, "c:\\a.ini", 2, row.second); }), row.error);
    }
}

TEST(OpenChannel, AChannelThatIsOpenCannotBeOpenedAgain) {
    SimRun run;
    run.dos.putFile("C:\\A.INI", "x");
    run.dos.putFile("C:\\B.INI", "x");
    openChannel(run.rt, "A.INI", 1, kIn);
    EXPECT_EQ(run.errorOf([&] { openChannel(run.rt, "B.INI", 1, kIn); }), kFileAlreadyOpen);
}

TEST(OpenChannel, OutputCreatesAMissingFileEmptyAndLeavesAnExistingOneAsItWas) {
    SimRun run;
    run.dos.putFile("C:\\OLD.TXT", "ten bytes!");
    openChannel(run.rt, "NEW.TXT", 1, kOut);
    openChannel(run.rt, "OLD.TXT", 2, kOut);
    EXPECT_EQ(run.dos.fileBytes("C:\\NEW.TXT"), "");
    EXPECT_EQ(run.dos.fileBytes("C:\\OLD.TXT"), "ten bytes!");
    // A missing file: refused, created, closed and opened again; an existing one: opened.
    std::vector<SimOp> fileCalls;
    for (const SimCall& call : run.dos.calls)
        if (call.op == SimOp::Open || call.op == SimOp::Create || call.op == SimOp::Close) fileCalls.push_back(call.op);
    EXPECT_EQ(fileCalls, (std::vector<SimOp>{SimOp::Open, SimOp::Create, SimOp::Close, SimOp::Open, SimOp::Open}));
    EXPECT_EQ(run.dos.openHandles(), 2u);
    ASSERT_NE(run.rt.channels.bound[1], nullptr);
    EXPECT_TRUE(run.rt.channels.bound[1]->truncatePending);
    EXPECT_EQ(run.dos.callCount(SimOp::Read), 0u);
}

TEST(OpenChannel, NoRecordLeftIsOutOfMemoryAndLeavesNothingOpen) {
    SimRun run(kLargestStringSpace, 1);
    run.dos.putFile("C:\\A.INI", "x");
    openChannel(run.rt, "A.INI", 1, kIn);
    EXPECT_EQ(run.errorOf([&] { openChannel(run.rt, "A.INI", 2, kIn); }), kOutOfMemory);
    EXPECT_EQ(run.rt.channels.bound[2], nullptr);
    // The end of the run closed channel 1; the handle of the failed open was closed at once.
    EXPECT_EQ(run.dos.openHandles(), 0u);
}

}  // namespace
}  // namespace zentor::sim
