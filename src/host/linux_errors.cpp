// Linux errno values as DOS answers: error codes, sharing violations and device-level failures.
#include <sys/stat.h>

#include <errno.h>
#include <string.h>

#include "host/linux_platform.h"

namespace zentor {
namespace {

enum class Kind : uint8_t { Error, Critical, Sharing };

struct ErrnoRow {
    int error;
    HostCall during;  // Any: whatever the call
    Kind kind;
    uint16_t code;  // a DOS error code, or a critical-error code
    uint16_t extended = 0;
};

// The first row that fits wins; an errno not listed is a general failure of the device.
const ErrnoRow kErrnoRows[] = {
    // The program reads "access denied" from a rename as "the new name exists", so a rename
    // refused for other reasons must not answer it.
    {EACCES, HostCall::Rename, Kind::Critical, dos::kWriteProtected},
    {EPERM, HostCall::Rename, Kind::Critical, dos::kWriteProtected},
    {EBUSY, HostCall::Rename, Kind::Critical, dos::kGeneralFailure},
    {ENOSPC, HostCall::Rename, Kind::Critical, dos::kWriteFault},
    {EDQUOT, HostCall::Rename, Kind::Critical, dos::kWriteFault},
    // Data that cannot reach the disk when a file is committed or closed was lost to a write.
    {ENOSPC, HostCall::Commit, Kind::Critical, dos::kWriteFault},
    {EDQUOT, HostCall::Commit, Kind::Critical, dos::kWriteFault},
    {ENOSPC, HostCall::Close, Kind::Critical, dos::kWriteFault},
    {EDQUOT, HostCall::Close, Kind::Critical, dos::kWriteFault},
    // A file being created is missing by definition: it is a directory above it that is.
    {ENOENT, HostCall::Create, Kind::Error, dos::kPathNotFound},
    // Files are never written through a symbolic link, which could name any file on the system.
    {ELOOP, HostCall::OpenToWrite, Kind::Error, dos::kAccessDenied},
    {ELOOP, HostCall::Create, Kind::Error, dos::kAccessDenied},
    {ENOENT, HostCall::Any, Kind::Error, dos::kFileNotFound},
    {ENOTDIR, HostCall::Any, Kind::Error, dos::kPathNotFound},
    {ENAMETOOLONG, HostCall::Any, Kind::Error, dos::kPathNotFound},
    {ELOOP, HostCall::Any, Kind::Error, dos::kPathNotFound},
    {EMFILE, HostCall::Any, Kind::Error, dos::kTooManyOpenFiles},
    {ENFILE, HostCall::Any, Kind::Error, dos::kTooManyOpenFiles},
    {EACCES, HostCall::Any, Kind::Error, dos::kAccessDenied},
    {EPERM, HostCall::Any, Kind::Error, dos::kAccessDenied},
    {EISDIR, HostCall::Any, Kind::Error, dos::kAccessDenied},
    {ETXTBSY, HostCall::Any, Kind::Error, dos::kAccessDenied},
    {EEXIST, HostCall::Any, Kind::Error, dos::kAccessDenied},
    {ENOTEMPTY, HostCall::Any, Kind::Error, dos::kAccessDenied},
    // A full disk or quota when a directory entry is made; writes treat it as a short write.
    {ENOSPC, HostCall::Any, Kind::Error, dos::kAccessDenied, dos::kCannotMakeEntry},
    {EDQUOT, HostCall::Any, Kind::Error, dos::kAccessDenied, dos::kCannotMakeEntry},
    {EXDEV, HostCall::Any, Kind::Error, dos::kNotSameDevice},
    {EBADF, HostCall::Any, Kind::Error, dos::kInvalidHandle},
    // Another process holds a lock on the file.
    {EWOULDBLOCK, HostCall::Any, Kind::Sharing, 0},
    {EBUSY, HostCall::Any, Kind::Sharing, 0},
    {EROFS, HostCall::Any, Kind::Critical, dos::kWriteProtected},
    {ENXIO, HostCall::Any, Kind::Critical, dos::kUnknownUnit},
    {ENODEV, HostCall::Any, Kind::Critical, dos::kUnknownUnit},
    {ENOMEDIUM, HostCall::Any, Kind::Critical, dos::kDriveNotReady},
    {EMEDIUMTYPE, HostCall::Any, Kind::Critical, dos::kUnknownMedia},
};

bool isDirectory(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

DosAnswer LinuxPlatform::dosError(uint16_t error, uint16_t extended) {
    lastExtended_ = extended ? extended : error;
    DosAnswer answer;
    answer.error = error;
    return answer;
}

DosAnswer LinuxPlatform::deviceFailure(uint8_t critical) {
    DosAnswer answer = dosError(dos::kFailOnInt24, static_cast<uint16_t>(dos::kWriteProtectedExt + uint16_t{critical}));
    answer.critical = critical;
    return answer;
}

DosAnswer LinuxPlatform::sharingViolation() { return dosError(dos::kAccessDenied, dos::kSharingViolation); }

DosAnswer LinuxPlatform::failure(int error, HostCall during, const HostPath* path) {
    // A missing file is "path not found" when it is the directory above it that is missing.
    if (error == ENOENT && path && during != HostCall::Create && strchr(path->text, '/') &&
        !isDirectory(directoryOf(*path).text))
        return dosError(dos::kPathNotFound);
    for (const ErrnoRow& row : kErrnoRows) {
        if (row.error != error || (row.during != HostCall::Any && row.during != during)) continue;
        if (row.kind == Kind::Sharing) return sharingViolation();
        if (row.kind == Kind::Error) return dosError(row.code, row.extended);
        return deviceFailure(static_cast<uint8_t>(row.code));
    }
    return deviceFailure(dos::kGeneralFailure);
}

uint16_t LinuxPlatform::extendedError() { return lastExtended_; }

}  // namespace zentor
