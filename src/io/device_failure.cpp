// Device-level failures, and a system out of memory, become error numbers here, by one table,
// whatever the file operation.
#include "io/device_failure.h"

#include "errors/errors.h"
#include "run/runtime.h"

namespace zentor {
namespace {

struct DeviceFailureRow {
    dos::Critical critical;
    ErrorNumber error;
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

ErrorNumber refusalError(Runtime& rt) { return sharingViolation(rt) ? kPermissionDenied : kPathFileAccessError; }

ErrorNumber deviceError(Runtime& rt, const DosAnswer& answer) {
    // A host may run out of memory in any service, where DOS would run out of it in none.
    if (answer.error == dos::kNotEnoughMemory) return kOutOfMemory;
    if (!answer.deviceFailed()) return kNoFailure;
    if (sharingViolation(rt)) return kPermissionDenied;
    for (const DeviceFailureRow& row : kDeviceFailures) {
        if (row.critical != answer.critical) continue;
        if (row.resetFirst) rt.os->resetDisk();
        return row.error;
    }
    return kDeviceIoError;
}

void checkDevice(Runtime& rt, const DosAnswer& answer) {
    if (ErrorNumber error = deviceError(rt, answer)) raiseError(rt, error);
}

}  // namespace zentor
