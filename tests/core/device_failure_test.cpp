// Device-level failures: every row of the table, raised at once whatever the file operation.
#include <gtest/gtest.h>

#include "io/channels.h"
#include "sim/sim_run.h"

namespace zentor::sim {
namespace {

struct DeviceRow {
    const char* what;
    uint8_t critical;
    uint16_t extended;  // 0: the extended error that mirrors the code
    uint16_t error;
    bool resetsDisk;
};

const DeviceRow kRows[] = {
    {"sharing violation", dos::kGeneralFailure, dos::kSharingViolation, kPermissionDenied, false},
    {"lock violation", dos::kDataError, dos::kLockViolation, kPermissionDenied, false},
    {"write-protected medium", dos::kWriteProtected, 0, kPermissionDenied, true},
    {"unit does not exist", dos::kUnknownUnit, 0, kDeviceUnavailable, false},
    {"write fault", dos::kWriteFault, 0, kDeviceFault, false},
    {"drive not ready", dos::kDriveNotReady, 0, kDiskNotReady, false},
    {"media type not recognised", dos::kUnknownMedia, 0, kDiskMediaError, false},
    {"data error", dos::kDataError, 0, kDeviceIoError, false},
    {"seek error", dos::kSeekError, 0, kDeviceIoError, false},
    {"sector not found", dos::kSectorNotFound, 0, kDeviceIoError, false},
    {"read fault", dos::kReadFault, 0, kDeviceIoError, false},
    {"general failure", dos::kGeneralFailure, 0, kDeviceIoError, false},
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

}  // namespace
}  // namespace zentor::sim
