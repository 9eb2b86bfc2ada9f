// Closing channels, deleting files by name or pattern, and renaming.
#include <gtest/gtest.h>

#include <functional>

#include "io/channels.h"
#include "support/sim_run.h"

namespace zentor::sim {
namespace {

TEST(CloseChannel, FreeNumbersArePassedOverSilently) {
    SimRun run;
    closeChannel(run.rt, 1);
    closeChannel(run.rt, 0);
    closeChannel(run.rt, 300);
    closeAllChannels(run.rt);
    EXPECT_EQ(run.dos.callCount(SimOp::Close), 0u);
}

TEST(CloseChannel, CloseAllClosesInputAndOutputAndWritesOutputOut) {
    SimRun run;
    run.dos.putFile("C:\\IN.TXT", "x\r\n");
    openChannel(run.rt, "IN.TXT", 1, ChannelMode::Input);
    openChannel(run.rt, "OUT.TXT", 2, ChannelMode::Output);
    openChannel(run.rt, "MORE.TXT", 7, ChannelMode::Output);
    writeLine(run.rt, 7, kEmptyText);
    closeAllChannels(run.rt);
    EXPECT_EQ(run.dos.openHandles(), 0u);
    EXPECT_EQ(run.dos.fileBytes("C:\\MORE.TXT"), "\r\n");
    EXPECT_EQ(run.dos.fileBytes("C:\\IN.TXT"), "x\r\n");
    for (uint16_t n : {1, 2, 7}) EXPECT_EQ(run.rt.channels.bound[n], nullptr);
}

TEST(CloseChannel, AFailedCloseReleasesTheRecordBeforeRaising) {
    struct Row {
        const char* what;
        SimFault fault;
        uint16_t error;
    } rows[] = {
        {"sharing violation", SimFault::dosError(opBit(SimOp::Close), 1, dos::kAccessDenied, dos::kSharingViolation),
         kPermissionDenied},
        {"other failure", SimFault::dosError(opBit(SimOp::Close), 1, dos::kInvalidHandle), kPathFileAccessError},
        {"refused write-out", SimFault::dosError(opBit(SimOp::Write), 2, dos::kAccessDenied), kPathFileAccessError},
        {"device failure", SimFault::device(opBit(SimOp::Close), 1, dos::kDriveNotReady), kDiskNotReady},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SimRun run;
        openChannel(run.rt, "OUT.TXT", 2, ChannelMode::Output);
        writeLine(run.rt, 2, kEmptyText);
        run.dos.faults.add(row.fault);
        EXPECT_EQ(run.errorOf([&] { closeChannel(run.rt, 2); }), row.error);
        EXPECT_EQ(run.rt.channels.bound[2], nullptr);
        // The number is free again.
        openChannel(run.rt, "OTHER.TXT", 2, ChannelMode::Output);
    }
}

struct DeleteRow {
    const char* what;
    std::function<void(SimRun&)> setUp;
    const char* name;
    uint16_t error;
    std::vector<std::string> remaining;  // files left in C:\ afterwards
};

std::vector<std::string> filesIn(SimRun& run) {
    std::vector<std::string> names;
    for (const auto& entry : run.dos.drives['C'].root.entries) names.push_back(entry->name);
    return names;
}

TEST(DeleteFiles, MatchesAreDeletedUntilOneFails) {
    auto files = [](std::vector<std::pair<std::string, uint8_t>> list) {
        return [=](SimRun& run) {
            for (const auto& [name, attributes] : list) run.dos.putFile("C:\\" + name, "x", attributes);
        };
    };
    // A.INI would go first; B.INI, open on a channel, stops the delete.
    auto openOnChannel3 = [](ChannelMode mode) {
        return [=](SimRun& run) {
            run.dos.putFile("C:\\A.INI", "x");
            run.dos.putFile("C:\\B.INI", "x");
            openChannel(run.rt, "B.INI", 3, mode);
        };
    };
    const DeleteRow rows[] = {
        {"one file", files({{"HALYX.INI", 0}, {"ZENTOR.SWP", 0}}), "HALYX.INI", 0, {"ZENTOR.SWP"}},
        {"no match", files({{"ZENTOR.SWP", 0}}), "HALYX.INI", kFileNotFound, {"ZENTOR.SWP"}},
        {"a pattern that matches three", files({{"A.INI", 0}, {"B.TXT", 0}, {"C.INI", 0}, {"D.INI", 0}}), "*.INI", 0,
         {"B.TXT"}},
        {"read-only", files({{"HALYX.INI", dos::kReadOnly}}), "HALYX.INI", kPathFileAccessError, {"HALYX.INI"}},
        {"deleted before a failure stay deleted",
         files({{"A.INI", 0}, {"B.INI", dos::kReadOnly}, {"C.INI", 0}}), "?.INI", kPathFileAccessError,
         {"B.INI", "C.INI"}},
        {"hidden and system files never match", files({{"H.INI", dos::kHidden}, {"S.INI", dos::kSystem}}), "*.INI",
         kFileNotFound, {"H.INI", "S.INI"}},
        {"a directory never matches", [](SimRun& r) { r.dos.makeDirectory("C:\\SUB.INI"); }, "*.INI", kFileNotFound,
         {"SUB.INI"}},
        {"held by another process", [](SimRun& r) { r.dos.putFile("C:\\A.INI", "x"); r.dos.holdElsewhere("C:\\A.INI"); },
         "A.INI", kPathFileAccessError, {"A.INI"}},
        {"other failure of the delete",
         [](SimRun& r) {
             r.dos.putFile("C:\\A.INI", "x");
             r.dos.faults.add(SimFault::dosError(opBit(SimOp::Delete), 1, dos::kInvalidFunction));
         },
         "A.INI", kFileNotFound, {"A.INI"}},
        {"open for reading on a channel", openOnChannel3(ChannelMode::Input), "*.INI", kFileAlreadyOpen, {"B.INI"}},
        {"open for writing on a channel", openOnChannel3(ChannelMode::Output), "*.INI", kFileAlreadyOpen, {"B.INI"}},
        {"bad name", files({}), "A;B", kBadFileName, {}},
        {"unknown drive", files({}), "E:A.INI", kDeviceUnavailable, {}},
        {"missing directory", files({}), "NODIR\\*.*", kFileNotFound, {}},
    };
    for (const DeleteRow& row : rows) {
        SCOPED_TRACE(row.what);
        SimRun run;
        row.setUp(run);
        EXPECT_EQ(run.errorOf([&] { deleteFiles(run.rt, row.name); }), row.error);
        EXPECT_EQ(filesIn(run), row.remaining);
    }
}

TEST(DeleteFiles, MatchesGoInTheOrderTheSystemFindsThem) {
    SimRun run;
    for (const char* name : {"C.INI", "A.INI", "B.INI"}) run.dos.putFile(std::string("C:\\") + name, "x");
    deleteFiles(run.rt, "*.INI");
    std::vector<std::string> deleted;
    for (const SimCall& call : run.dos.calls)
        if (call.op == SimOp::Delete) deleted.push_back(call.path);
    EXPECT_EQ(deleted, (std::vector<std::string>{"C:\\C.INI", "C:\\A.INI", "C:\\B.INI"}));
}

struct RenameRow {
    const char* what;
    std::function<void(SimRun&)> setUp;
    const char* from;
    const char* to;
    uint16_t error;
};

TEST(RenameFile, ChecksInOrderAndTheSystemsRefusals) {
    auto swapFile = [](SimRun& r) { r.dos.putFile("C:\\ZENTOR.SWP", "new"); };
    auto both = [](SimRun& r) {
        r.dos.putFile("C:\\ZENTOR.SWP", "new");
        r.dos.putFile("C:\\HALYX.INI", "old");
    };
    auto openOn = [](const char* name, ChannelMode mode, std::function<void(SimRun&)> before) {
        return [=](SimRun& r) {
            before(r);
            openChannel(r.rt, name, 1, mode);
        };
    };
    const RenameRow rows[] = {
        {"renamed", swapFile, "ZENTOR.SWP", "HALYX.INI", 0},
        {"the new name exists", both, "ZENTOR.SWP", "HALYX.INI", kFileAlreadyExists},
        {"the old name does not exist", [](SimRun&) {}, "ZENTOR.SWP", "HALYX.INI", kFileNotFound},
        {"another drive", [](SimRun& r) { r.dos.addDrive('D'); r.dos.putFile("C:\\ZENTOR.SWP", "new"); },
         "ZENTOR.SWP", "D:HALYX.INI", kRenameAcrossDisks},
        {"a missing directory", swapFile, "ZENTOR.SWP", "NODIR\\HALYX.INI", kPathNotFound},
        {"a pattern in the new name", swapFile, "ZENTOR.SWP", "*.INI", kBadFileName},
        {"a pattern in the old name", swapFile, "*.SWP", "HALYX.INI", kBadFileName},
        {"the new name open", openOn("HALYX.INI", ChannelMode::Input, both), "ZENTOR.SWP", "HALYX.INI",
         kFileAlreadyOpen},
        {"the old name open", openOn("ZENTOR.SWP", ChannelMode::Output, swapFile), "ZENTOR.SWP", "HALYX.INI",
         kFileAlreadyOpen},
        {"the new name is checked first", openOn("HALYX.INI", ChannelMode::Input, both), "*.SWP", "HALYX.INI",
         kFileAlreadyOpen},
        {"an unknown drive in the new name", swapFile, "ZENTOR.SWP", "E:X", kDeviceUnavailable},
        {"any other reason",
         [](SimRun& r) {
             r.dos.putFile("C:\\ZENTOR.SWP", "new");
             r.dos.faults.add(SimFault::dosError(opBit(SimOp::Rename), 1, dos::kInvalidFunction));
         },
         "ZENTOR.SWP", "HALYX.INI", kIllegalFunctionCall},
    };
    for (const RenameRow& row : rows) {
        SCOPED_TRACE(row.what);
        SimRun run;
        row.setUp(run);
        EXPECT_EQ(run.errorOf([&] { renameFile(run.rt, row.from, row.to); }), row.error);
        if (!row.error) {
            EXPECT_EQ(run.dos.fileBytes("C:\\HALYX.INI"), "new");
            EXPECT_EQ(run.dos.fileBytes("C:\\ZENTOR.SWP"), std::nullopt);
        }
    }
}

}  // namespace
}  // namespace zentor::sim
