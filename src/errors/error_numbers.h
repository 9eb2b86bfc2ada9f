// The error numbers that the program raises.
#pragma once

#include <stdint.h>

namespace zentor {

enum ErrorNumber : uint16_t {
    kNoFailure = 0,
    kIllegalFunctionCall = 5,
    kOutOfMemory = 7,
    kTypeMismatch = 13,
    kOutOfStringSpace = 14,
    kDeviceFault = 25,
    kBadFileNameOrNumber = 52,
    kFileNotFound = 53,
    kBadFileMode = 54,
    kFileAlreadyOpen = 55,
    kDeviceIoError = 57,
    kFileAlreadyExists = 58,
    kDiskFull = 61,
    kInputPastEndOfFile = 62,
    kBadFileName = 64,
    kTooManyFiles = 67,
    kDeviceUnavailable = 68,
    kPermissionDenied = 70,
    kDiskNotReady = 71,
    kDiskMediaError = 72,
    kRenameAcrossDisks = 74,
    kPathFileAccessError = 75,
    kPathNotFound = 76,
    // The memory failures lie above the ordinary numbers and are reported without a location.
    kDosMemoryArenaError = 0x0100,
    kFarHeapCorrupt = 0x0101,
};

}  // namespace zentor
