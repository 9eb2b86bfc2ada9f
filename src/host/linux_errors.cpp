// Linux errno values as DOS answers: error codes, sharing violations and device-level failures.
#include <errno.h>

#include "host/linux_platform.h"

namespace zentor {
namespace {

enum class Kind : uint8_t { Error, Critical, Sharing };

struct ErrnoRow {
    int error;        // 0: whatever the errno
    HostCall during;  // Any: whatever the call
    Kind kind;
    uint16_t code;  // a DOS error code, or a critical-error code
    dos::Error extended = dos::kNoError;
};

// The first row that fits wins; an errno not listed is a general failure of the device.
const ErrnoRow kErrnoRows[] = {
    // Once a change to the directory is made, a failure to commit it, or to finish or undo an
    // exchange of names, can only be told as a failure of the disk: the files show what is left.
    {0, HostCall::CommitDirectory, Kind::Critical, dos::kGeneralFailure},
    // Memory run out anywhere else is memory run out.
    {ENOMEM, HostCall::Any, Kind::Error, dos::kNotEnoughMemory},
    // A directory the run will not act in is refused as one that another run holds.
    {0, HostCall::ActAsOwner, Kind::Sharing, 0},
    // What the settings have and their replacement cannot be given is refused as a write to a
    // protected disk would be, before any name changes; only a failing disk is told as one.
    {EIO, HostCall::Give, Kind::Critical, dos::kGeneralFailure},
    {0, HostCall::Give, Kind::Critical, dos::kWriteProtected},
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
    // The fresh file made at a first write: no room for it is a failure of the write.
    {ENOSPC, HostCall::Make, Kind::Critical, dos::kWriteFault},
    {EDQUOT, HostCall::Make, Kind::Critical, dos::kWriteFault},
    // A file being created is missing by definition, and a directory on the way must be there:
    // it is a directory that is missing.
    {ENOENT, HostCall::Create, Kind::Error, dos::kPathNotFound},
    {ENOENT, HostCall::Enter, Kind::Error, dos::kPathNotFound},
    // No name is followed as a symbolic link, which could name any file on the system, nor is
    // anything but a regular file opened (a socket cannot be).
    {ELOOP, HostCall::Open, Kind::Error, dos::kAccessDenied},
    {ELOOP, HostCall::OpenToWrite, Kind::Error, dos::kAccessDenied},
    {ELOOP, HostCall::Create, Kind::Error, dos::kAccessDenied},
    {ELOOP, HostCall::Delete, Kind::Error, dos::kAccessDenied},
    {ENXIO, HostCall::Open, Kind::Error, dos::kAccessDenied},
    {ENXIO, HostCall::OpenToWrite, Kind::Error, dos::kAccessDenied},
    {ENXIO, HostCall::Delete, Kind::Error, dos::kAccessDenied},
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

}  // namespace

DosAnswer LinuxPlatform::failure(int error, HostCall during) {
    lastFailure_ = LastFailure{{error, during}, serviceFile_};
    for (const ErrnoRow& row : kErrnoRows) {
        if ((row.error != 0 && row.error != error) || (row.during != HostCall::Any && row.during != during)) continue;
        if (row.kind == Kind::Sharing) return answers_.sharingViolation();
        if (row.kind == Kind::Error) return answers_.error(static_cast<dos::Error>(row.code), row.extended);
        return answers_.deviceFailure(static_cast<dos::Critical>(row.code));
    }
    return answers_.deviceFailure(dos::kGeneralFailure);
}

dos::Error LinuxPlatform::extendedError() { return answers_.lastExtended; }

}  // namespace zentor
