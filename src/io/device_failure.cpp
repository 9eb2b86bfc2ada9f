// Device-level failures become error numbers here, by one table, whatever the file operation.
#include "io/device_failure.h"

#include "fail/failure.h"
#include "fail/runtime.h"

namespace zentor {
namespace {

struct DeviceFailureRow {
    uint8_t critical;
    uint16_t error;
    bool resetFirst;
};

// Tested in order; a code not listed is a device I/O error.
constexpr DeviceFailureRow kDeviceFailures[] = {
    {dos::kWriteProtected, kPermissionDenied, true},
    {dos::kUnknownUnit, kDeviceUnavailable, false},
    {dos::kWriteFault, kDeviceFault, false},
    {dos::kDriveNotReady, kDiskNotReady, false},
    {dos::kUnknownMedia, kDiskMediaError, false},
};

}  // namespace

bool sharingViolation(Runtime& rt) {
    if (!hasExtendedErrors(rt)) return false;
    uint16_t extended = rt.os->extendedError();
    return extended == dos::kSharingViolation || extended == dos::kLockViolation;
}

uint16_t refusalError(Runtime& rt) { return sharingViolation(rt) ? kPermissionDenied : kPathFileAccessError; }

uint16_t deviceError(Runtime& rt, const DosAnswer& answer) {
    if (!answer.deviceFailed()) return 0;
    if (sharingViolation(rt)) return kPermissionDenied;
    for (const DeviceFailureRow& row : kDeviceFailures) {
        if (row.critical != answer.critical) continue;
        if (row.resetFirst) rt.os->resetDisk();
        return row.error;
    }
    return kDeviceIoError;
}

void checkDevice(Runtime& rt, const DosAnswer& answer) {
    if (uint16_t error = deviceError(rt, answer)) raiseError(rt, error);
}

}  // namespace zentor
