// The message text of every ordinary error the program can raise, and of the memory failures.
#include "errors/errors.h"

namespace zentor {
namespace {

struct ErrorTextRow {
    uint16_t number;
    const char* text;
};

constexpr ErrorTextRow kErrorTexts[] = {
    {kIllegalFunctionCall, "Illegal function call"},
    {kOutOfMemory, "Out of memory"},
    {kTypeMismatch, "Type mismatch"},
    {kOutOfStringSpace, "Out of string space"},
    {kDeviceFault, "Device fault"},
    {kBadFileNameOrNumber, "Bad file name or number"},
    {kFileNotFound, "File not found"},
    {kBadFileMode, "Bad file mode"},
    {kFileAlreadyOpen, "File already open"},
    {kDeviceIoError, "Device I/O error"},
    {kFileAlreadyExists, "File already exists"},
    {kDiskFull, "Disk full"},
    {kInputPastEndOfFile, "Input past end of file"},
    {kBadFileName, "Bad file name"},
    {kTooManyFiles, "Too many files"},
    {kDeviceUnavailable, "Device unavailable"},
    {kPermissionDenied, "Permission denied"},
    {kDiskNotReady, "Disk not ready"},
    {kDiskMediaError, "Disk-media error"},
    {kRenameAcrossDisks, "Rename across disks"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
    {kDosMemoryArenaError, "DOS memory-arena error"},
    {kFarHeapCorrupt, "Far heap corrupt"},
};

}  // namespace

const char* errorText(ErrorNumber n) {
    for (const ErrorTextRow& row : kErrorTexts)
        if (row.number == n) return row.text;
    return "Unprintable error";
}

}  // namespace zentor
