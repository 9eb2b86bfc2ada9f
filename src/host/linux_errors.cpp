// Linux errno values as DOS answers: error codes, sharing violations and device-level failures.
#include <sys/stat.h>

#include <cerrno>

#include "host/linux_platform.h"

namespace zentor {
namespace {

enum class Kind : uint8_t { Error, Critical, Sharing };

struct ErrnoRow {
    int error;
    Kind kind;
    uint16_t code;  // a DOS error code, or a critical-error code
    uint16_t extended = 0;
};

// An errno not listed is a general failure of the device.
const ErrnoRow kErrnoRows[] = {
    {ENOENT, Kind::Error, dos::kFileNotFound},
    {ENOTDIR, Kind::Error, dos::kPathNotFound},
    {ENAMETOOLONG, Kind::Error, dos::kPathNotFound},
    {ELOOP, Kind::Error, dos::kPathNotFound},
    {EMFILE, Kind::Error, dos::kTooManyOpenFiles},
    {ENFILE, Kind::Error, dos::kTooManyOpenFiles},
    {EACCES, Kind::Error, dos::kAccessDenied},
    {EPERM, Kind::Error, dos::kAccessDenied},
    {EISDIR, Kind::Error, dos::kAccessDenied},
    {ETXTBSY, Kind::Error, dos::kAccessDenied},
    {EEXIST, Kind::Error, dos::kAccessDenied},
    {ENOTEMPTY, Kind::Error, dos::kAccessDenied},
    // A full disk or quota when a directory entry is made; writes treat it as a short write.
    {ENOSPC, Kind::Error, dos::kAccessDenied, dos::kCannotMakeEntry},
    {EDQUOT, Kind::Error, dos::kAccessDenied, dos::kCannotMakeEntry},
    {EXDEV, Kind::Error, dos::kNotSameDevice},
    {EBADF, Kind::Error, dos::kInvalidHandle},
    // Another process holds a lock on the file.
    {EWOULDBLOCK, Kind::Sharing, 0},
    {EBUSY, Kind::Sharing, 0},
    {EROFS, Kind::Critical, dos::kWriteProtected},
    {ENXIO, Kind::Critical, dos::kUnknownUnit},
    {ENODEV, Kind::Critical, dos::kUnknownUnit},
    {ENOMEDIUM, Kind::Critical, dos::kDriveNotReady},
    {EMEDIUMTYPE, Kind::Critical, dos::kUnknownMedia},
};

bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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

DosAnswer LinuxPlatform::failure(int error, During during, const char* hostPathName) {
    // Data that cannot reach the disk when it is committed was lost to a failing write.
    if (during == During::Commit && (error == ENOSPC || error == EDQUOT)) return deviceFailure(dos::kWriteFault);
    // A missing file is "path not found" when it is the directory above it that is missing.
    if (error == ENOENT && hostPathName && during != During::Create) {
        std::string parent(hostPathName);
        size_t slash = parent.rfind('/');
        if (slash != std::string::npos && !isDirectory(parent.substr(0, slash))) return dosError(dos::kPathNotFound);
    }
    if (error == ENOENT && during == During::Create) return dosError(dos::kPathNotFound);

    for (const ErrnoRow& row : kErrnoRows) {
        if (row.error != error) continue;
        if (row.kind == Kind::Sharing) return sharingViolation();
        if (row.kind == Kind::Error) return dosError(row.code, row.extended);
        return deviceFailure(static_cast<uint8_t>(row.code));
    }
    return deviceFailure(dos::kGeneralFailure);
}

uint16_t LinuxPlatform::extendedError() { return lastExtended_; }

}  // namespace zentor
