// Device-level failures: every row of the table, raised at once whatever the file operation.
#include <gtest/gtest.h>

#include "io/channels.h"
#include "platform/critical_answer.h"
#include "support/sim_run.h"

namespace zentor::sim {
namespace {

struct DeviceRow {
    const char* what;
    dos::Critical critical;
    dos::Error extended;  // kNoError: the extended error that mirrors the code
    uint16_t error;
    bool resetsDisk;
};

const DeviceRow kRows[] = {
    {"sharing violation", dos::kGeneralFailure, dos::kSharingViolation, kPermissionDenied, false},
    {"lock violation", dos::kDataError, dos::kLockViolation, kPermissionDenied, false},
    {"write-protected medium", dos::kWriteProtected, dos::kNoError, kPermissionDenied, true},
    {"unit does not exist", dos::kUnknownUnit, dos::kNoError, kDeviceUnavailable, false},
    {"write fault", dos::kWriteFault, dos::kNoError, kDeviceFault, false},
    {"drive not ready", dos::kDriveNotReady, dos::kNoError, kDiskNotReady, false},
    {"media type not recognised", dos::kUnknownMedia, dos::kNoError, kDiskMediaError, false},
    {"data error", dos::kDataError, dos::kNoError, kDeviceIoError, false},
    {"seek error", dos::kSeekError, dos::kNoError, kDeviceIoError, false},
    {"sector not found", dos::kSectorNotFound, dos::kNoError, kDeviceIoError, false},
    {"read fault", dos::kReadFault, dos::kNoError, kDeviceIoError, false},
    {"general failure", dos::kGeneralFailure, dos::kNoError, kDeviceIoError, false},
};

// The same table serves opening and reading, so each row is tried on both.
TEST(DeviceFailure, EveryCodeRaisesItsErrorOnOpenAndOnRead) {
    for (SimOp op : {SimOp::Open, SimOp::Read}) {
        for (const DeviceRow& row : kRows) {
            SCOPED_TRACE(testing::Message() << row.what << (op == SimOp::Open ? " on open" : " on read"));
            SimRun run;
            run.dos.putFile("C:\\A.INI", "line\r\n");
            run.dos.faults.add(SimFault::device(opBit(op), 1, row.critical, row.extended));
            uint16_t error = run.errorOf([&] {
                openChannel(run.rt, "A.INI", 1, ChannelMode::Input);
                readLine(run.rt, 1);
            });
            EXPECT_EQ(error, row.error);
            EXPECT_EQ(run.dos.callCount(SimOp::ResetDisk), row.resetsDisk ? 1u : 0u);
        }
    }
}

TEST(DeviceFailure, WithoutExtendedErrorsNoDeviceFailureIsASharingViolation) {
    SimRun run;
    run.setVersion(2, 11);
    run.dos.putFile("C:\\A.INI", "x");
    run.dos.faults.add(SimFault::device(opBit(SimOp::Open), 1, dos::kGeneralFailure, dos::kSharingViolation));
    EXPECT_EQ(run.errorOf([&] { openChannel(run.rt, "A.INI", 1, ChannelMode::Input); }), kDeviceIoError);
    EXPECT_EQ(run.dos.callCount(SimOp::ExtendedError), 0u);
}

TEST(DeviceFailure, ADriveThatIsNotReadyFailsAtItsFirstQuestion) {
    SimRun run;
    run.dos.addDrive('A').notReady = true;
    EXPECT_EQ(run.errorOf([&] { openChannel(run.rt, "A:ZENTOR.INI", 1, ChannelMode::Input); }), kDiskNotReady);
    EXPECT_EQ(run.dos.callCount(SimOp::Open), 0u);
}

// The INT 24h handler's answer, for every combination of what DOS allows, on DOS before and after
// 3.1 (before, AH says nothing, fail does not exist and ignore is always allowed): never an
// answer the call does not allow, fail whenever it may, abort only when nothing else is allowed,
// and never retries without end.
TEST(DeviceFailure, TheHandlerAnswersOnlyWhatDosAllows) {
    using namespace dos;
    for (bool dos31 : {false, true}) {
        for (uint8_t ah = 0; ah < 0x40; ah = static_cast<uint8_t>(ah + 8)) {
            SCOPED_TRACE(testing::Message() << (dos31 ? "DOS 3.1, AH " : "DOS 2, AH ") << int{ah});
            uint8_t allowed = dos31 ? ah : uint8_t{kIgnoreAllowed};
            const uint8_t bitOf[] = {kIgnoreAllowed, kRetryAllowed, 0, kFailAllowed};
            for (uint8_t retries = 0; retries <= kCriticalRetries; ++retries) {
                CriticalAction action = criticalAnswer(ah, dos31, retries);
                if (action == kAbortIt) {
                    EXPECT_FALSE(allowed & (kFailAllowed | kIgnoreAllowed));
                } else {
                    EXPECT_TRUE(allowed & bitOf[action]);
                }
                if (allowed & kFailAllowed) {
                    EXPECT_EQ(action, kFailIt);
                }
            }
            EXPECT_NE(criticalAnswer(ah, dos31, kCriticalRetries), kRetryIt);
        }
    }
}

// Whatever the handler may answer, the run reports the device error of the code, with the
// extended error taken when it failed; only a call that allows nothing but an abort ends the run
// without a report.
TEST(DeviceFailure, EveryAnswerOfTheHandlerStillReportsTheDeviceError) {
    struct Row {
        const char* what;
        uint8_t major, minor;
        uint8_t allows;
        dos::Critical critical;
        dos::Error extended;
        uint16_t error;  // 0: aborted, no report
    } rows[] = {
        {"fail allowed", 3, 30, dos::kFailAllowed | dos::kIgnoreAllowed, dos::kDriveNotReady, dos::kNoError, kDiskNotReady},
        {"ignore only", 3, 30, dos::kIgnoreAllowed, dos::kDriveNotReady, dos::kNoError, kDiskNotReady},
        {"retry and ignore", 5, 0, dos::kRetryAllowed | dos::kIgnoreAllowed, dos::kWriteFault, dos::kNoError, kDeviceFault},
        {"retry only", 5, 0, dos::kRetryAllowed, dos::kWriteFault, dos::kNoError, 0},
        {"nothing allowed", 5, 0, 0, dos::kGeneralFailure, dos::kNoError, 0},
        {"DOS 2, no bits", 2, 11, 0, dos::kDataError, dos::kNoError, kDeviceIoError},
        {"DOS 3.0, no fail", 3, 0, 0, dos::kSectorNotFound, dos::kNoError, kDeviceIoError},
        // A sharing violation reaches the handler as its own code; the extended error says which.
        {"sharing violation, fail allowed", 3, 30, dos::kFailAllowed, dos::kSharingFailure, dos::kSharingViolation, kPermissionDenied},
        {"lock violation, ignore only", 3, 30, dos::kIgnoreAllowed, dos::kLockFailure, dos::kLockViolation, kPermissionDenied},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (SimOp op : {SimOp::Open, SimOp::Read}) {
            SimRun run;
            run.setVersion(row.major, row.minor);
            run.dos.putFile("C:\\A.INI", "line\r\n");
            SimFault fault = SimFault::device(opBit(op), 1, row.critical, row.extended);
            fault.allows = row.allows;
            run.dos.faults.add(fault);
            uint16_t error = run.errorOf([&] {
                openChannel(run.rt, "A.INI", 1, ChannelMode::Input);
                readLine(run.rt, 1);
            });
            EXPECT_EQ(run.dos.aborted, row.error == 0);
            if (row.error) {
                EXPECT_EQ(error, row.error);
            }
            EXPECT_LE(run.dos.criticalRetries, int{dos::kCriticalRetries});
        }
    }
}

}  // namespace
}  // namespace zentor::sim
