// DOS error codes, critical-error codes and the bit values of the services the program uses.
#pragma once

#include <stdint.h>

namespace zentor::dos {

// Error codes that INT 21h returns in AX with the carry set, and that function 59h repeats.
enum Error : uint16_t {
    kNoError = 0x00,
    kInvalidFunction = 0x01,
    kFileNotFound = 0x02,
    kPathNotFound = 0x03,
    kTooManyOpenFiles = 0x04,
    kAccessDenied = 0x05,
    kInvalidHandle = 0x06,
    kArenaTrashed = 0x07,
    kNotEnoughMemory = 0x08,
    kInvalidBlock = 0x09,
    kInvalidDrive = 0x0F,
    kNotSameDevice = 0x11,
    kNoMoreFiles = 0x12,
    // 13h to 1Fh: the extended errors that mirror critical-error codes 0 to 0Ch.
    kWriteProtectedExt = 0x13,
    kGeneralFailureExt = 0x1F,
    kSharingViolation = 0x20,
    kLockViolation = 0x21,
    kCannotMakeEntry = 0x52,
    kFailOnInt24 = 0x53,
};

// Critical-error codes, as INT 24h receives them in the low byte of DI.
enum Critical : uint8_t {
    kWriteProtected = 0x00,
    kUnknownUnit = 0x01,
    kDriveNotReady = 0x02,
    kUnknownCommand = 0x03,
    kDataError = 0x04,
    kBadRequestLength = 0x05,
    kSeekError = 0x06,
    kUnknownMedia = 0x07,
    kSectorNotFound = 0x08,
    kOutOfPaper = 0x09,
    kWriteFault = 0x0A,
    kReadFault = 0x0B,
    kGeneralFailure = 0x0C,
    // From DOS 3 on, a sharing or a lock violation also reaches the handler; the extended error
    // says which.
    kSharingFailure = 0x0D,
    kLockFailure = 0x0E,
    kNoCritical = 0xFF,  // no device-level failure happened during the call
};

// Access bytes for function 3Dh; the sharing bits are 0, the compatibility mode.
enum Access : uint8_t {
    kReadAccess = 0x00,
    kWriteAccess = 0x01,
};

// File attributes (function 3Ch, 4Eh and the directory entry).
enum Attribute : uint8_t {
    kNormal = 0x00,
    kReadOnly = 0x01,
    kHidden = 0x02,
    kSystem = 0x04,
    kVolume = 0x08,
    kDirectory = 0x10,
    kArchive = 0x20,
};

// Device information word of function 4400h: for a device, its bits; for a file, the drive
// number (2 for C:) in the low bits.
enum DeviceInfo : uint16_t {
    kConsoleInput = 0x0001,
    kConsoleOutput = 0x0002,
    kNulDevice = 0x0004,
    kIsDevice = 0x0080,
    kFileOnDriveC = 0x0002,
};

// Function 36h's answer in AX for a drive that does not exist.
constexpr uint16_t kNoSuchDrive = 0xFFFF;

// Function 0Ch then 07h: the keyboard read without echo that the key prompt waits with.
constexpr uint8_t kWaitWithoutEcho = 0x07;

// The return code of a run that failed (function 4Ch).
constexpr uint8_t kFailureStatus = 255;

// A memory block size of function 4Ah that no system can grant: the whole address space.
constexpr uint16_t kWholeAddressSpace = 0xFFFF;

}  // namespace zentor::dos
