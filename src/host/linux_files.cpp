// The DOS file services on Linux: open, create, read, write, close, delete and rename.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host/linux_platform.h"

namespace zentor {
namespace {

constexpr size_t kReadAhead = 64 * 1024;

// Takes the lock that stands for DOS's compatibility sharing mode: readers share, a writer is
// alone. Only a lock another process holds refuses: where a file system has no such locks (or
// only emulates them, wanting other access), files go unlocked, as on DOS without SHARE.
int lockFor(int fd, bool exclusive) {
    if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return 0;
    return errno == EWOULDBLOCK ? EWOULDBLOCK : 0;
}

template <class Call>
auto retried(Call call) {
    decltype(call()) result;
    do result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

// For file systems that cannot rename without replacing: a second link and the old name removed,
// or, where there are no links, a rename after making sure the new name is free.
int renameWithoutReplacing(const HostPath& from, const HostPath& to) {
    if (link(from.text, to.text) == 0) {
        // The file has its new name; an old name left behind is only a stale swap file.
        unlink(from.text);
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
    struct stat st;
    if (lstat(to.text, &st) == 0) return EEXIST;
    return rename(from.text, to.text) == 0 ? 0 : errno;
}

// Gives the file about to take a deleted file's name what that file had, through a descriptor
// opened without following links, so that a link put in the file's place changes no other file.
// Giving the owner takes root; giving the group, being one of it; an owner or group the user may
// not give is left as it is. The mode comes last, since a change of owner clears the set-id bits.
void giveWhatWasDeleted(const char* path, mode_t mode, uid_t owner, gid_t group) {
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;  // the rename will say what is wrong with the file
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (fchown(fd, owner, group) != 0) {
            int ignored = fchown(fd, static_cast<uid_t>(-1), group);
            (void)ignored;
        }
        int ignored = fchmod(fd, mode & 07777);
        (void)ignored;
    }
    close(fd);
}

bool sameTime(const struct timespec& a, const struct timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

// A delete or rename is only on the disk once the directory that records it is. The start
// directory is open already, held for the run.
int LinuxPlatform::commitDirectory(const HostPath& path) {
    HostPath directory = directoryOf(path);
    bool start = strcmp(directory.text, ".") == 0 && driveLock_ >= 0;
    int fd = start ? driveLock_ : open(directory.text, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    if (!start) close(fd);
    return error;
}

// False, with the descriptor closed, when there are more files open than DOS ever had handles.
bool LinuxPlatform::noteHandle(int fd, bool writing, const struct stat& st) {
    if (fd >= kHandles) {
        close(fd);
        return false;
    }
    OpenFile& file = handles_[fd];
    file = OpenFile{};
    file.open = true;
    file.writing = writing;
    file.device = st.st_dev;
    file.inode = st.st_ino;
    file.regular = S_ISREG(st.st_mode);
    return true;
}

void LinuxPlatform::forget(int fd) {
    if (fd >= kHandles) return;
    free(handles_[fd].ahead);
    handles_[fd] = OpenFile{};
}

// Two runs in one directory would interleave their deletes and renames: one could delete the
// settings another had just put in place, and then find no swap file to rename. So a run holds
// its directory from its first file service to its exit, and a second run is refused there,
// as a sharing violation.
bool LinuxPlatform::claimDrive() {
    if (driveLock_ >= 0) return true;
    int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;  // then the file service itself will say what is wrong
    if (lockFor(fd, true)) {
        close(fd);
        return false;
    }
    driveLock_ = fd;
    return true;
}

void LinuxPlatform::markDirty(int fd) {
    if (fd < kHandles) handles_[fd].dirty = true;
}

// Remembers a file being read under its path, as it is now; a file read again is remembered anew.
void LinuxPlatform::noteRead(const HostPath& path, const struct stat& st) {
    SeenFile* slot = &readFiles_[0];
    for (SeenFile& file : readFiles_) {
        if (file.known && strcmp(file.path.text, path.text) == 0) {
            slot = &file;
            break;
        }
        if (!file.known && slot->known) slot = &file;
    }
    *slot = SeenFile{true, path, st};
}

// True when the file at a path this run has read is no longer the one it read, or has been
// written or changed since. A file never read here has nothing to compare.
bool LinuxPlatform::changedSinceRead(const HostPath& path, const struct stat& st) const {
    for (const SeenFile& file : readFiles_) {
        if (!file.known || strcmp(file.path.text, path.text) != 0) continue;
        return file.st.st_dev != st.st_dev || file.st.st_ino != st.st_ino || file.st.st_size != st.st_size ||
               !sameTime(file.st.st_ctim, st.st_ctim);
    }
    return false;
}

// A link, hard or symbolic, gives one file two names, which DOS never does: opened under both,
// one for writing, the writer would cut what the other reads.
bool LinuxPlatform::openHere(const struct stat& st, bool writing) const {
    for (const OpenFile& open : handles_)
        if (open.open && open.device == st.st_dev && open.inode == st.st_ino && (writing || open.writing)) return true;
    return false;
}

DosAnswer LinuxPlatform::openHandle(const char* dosPath, uint8_t access) {
    if (!claimDrive()) return sharingViolation();
    HostPath path;
    if (!hostPath(dosPath, path)) return dosError(dos::kPathNotFound);
    bool writing = access != dos::kReadAccess;
    int flags = writing ? O_WRONLY | O_NOFOLLOW : O_RDONLY;
    int fd = retried([&] { return open(path.text, flags | O_CLOEXEC | O_NOCTTY); });
    if (fd < 0) return failure(errno, writing ? HostCall::OpenToWrite : HostCall::Open, &path);
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (writing && readOnly(st))) {
        close(fd);
        return dosError(dos::kAccessDenied);
    }
    if (openHere(st, writing) || lockFor(fd, writing)) {
        close(fd);
        return sharingViolation();
    }
    if (!noteHandle(fd, writing, st)) return dosError(dos::kTooManyOpenFiles);
    if (!writing) noteRead(path, st);
    DosAnswer answer;
    answer.value = static_cast<uint16_t>(fd);
    return answer;
}

DosAnswer LinuxPlatform::createHandle(const char* dosPath, uint16_t attributes) {
    if (!claimDrive()) return sharingViolation();
    HostPath path;
    if (!hostPath(dosPath, path)) return dosError(dos::kPathNotFound);
    struct stat before;
    bool existed = stat(path.text, &before) == 0;
    if (existed && (S_ISDIR(before.st_mode) || readOnly(before))) return dosError(dos::kAccessDenied);
    // Only the run's user may read a new file, since it is made to hold what the settings hold;
    // the settings' own mode is given to it when it takes their name.
    mode_t mode = (attributes & dos::kReadOnly) ? 0400 : 0600;
    int fd = retried([&] { return open(path.text, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode); });
    if (fd < 0) return failure(errno, HostCall::Create, &path);
    // Locked before it is emptied, so that a file another run is writing is never cut.
    struct stat st;
    if (fstat(fd, &st) != 0 || openHere(st, true) || lockFor(fd, true)) {
        close(fd);
        return sharingViolation();
    }
    if (st.st_size > 0 && ftruncate(fd, 0) != 0) {
        int error = errno;
        close(fd);
        return failure(error, HostCall::Create);
    }
    if (!noteHandle(fd, true, st)) return dosError(dos::kTooManyOpenFiles);
    if (existed && before.st_size > 0) markDirty(fd);
    DosAnswer answer;
    answer.value = static_cast<uint16_t>(fd);
    return answer;
}

// A file is read ahead in large blocks: the program takes 512 bytes at a time, and a call to the
// system costs more than that many bytes.
DosAnswer LinuxPlatform::readHandle(uint16_t handle, void* buffer, uint16_t count) {
    DosAnswer answer;
    OpenFile* file = handle < kHandles && handles_[handle].open && !handles_[handle].writing ? &handles_[handle] : nullptr;
    if (file && file->aheadTaken == file->aheadCount) {
        if (!file->ahead) file->ahead = static_cast<uint8_t*>(malloc(kReadAhead));
        if (file->ahead) {
            ssize_t got = retried([&] { return read(handle, file->ahead, kReadAhead); });
            if (got < 0) return failure(errno, HostCall::Read);
            file->aheadCount = static_cast<uint32_t>(got);
            file->aheadTaken = 0;
        }
    }
    if (file && file->ahead) {
        uint32_t left = file->aheadCount - file->aheadTaken;
        uint16_t taken = static_cast<uint16_t>(count < left ? count : left);
        memcpy(buffer, file->ahead + file->aheadTaken, taken);
        file->aheadTaken += taken;
        answer.value = taken;
        return answer;
    }
    ssize_t got = retried([&] { return read(handle, buffer, count); });
    if (got < 0) return failure(errno, HostCall::Read);
    answer.value = static_cast<uint16_t>(got);
    return answer;
}

DosAnswer LinuxPlatform::writeHandle(uint16_t handle, const void* buffer, uint16_t count) {
    DosAnswer answer;
    if (count == 0) {
        // A write of nothing cuts the file at its position; devices and pipes have no length,
        // and an empty file has nothing to cut.
        struct stat st;
        if (handle < kHandles && handles_[handle].open && !handles_[handle].regular) return answer;
        if (fstat(handle, &st) != 0) return failure(errno, HostCall::Write);
        if (!S_ISREG(st.st_mode) || st.st_size == 0) return answer;
        off_t position = lseek(handle, 0, SEEK_CUR);
        if (position < 0 || ftruncate(handle, position) != 0) return failure(errno, HostCall::Write);
        markDirty(handle);
        return answer;
    }
    const char* bytes = static_cast<const char*>(buffer);
    uint16_t written = 0;
    while (written < count) {
        ssize_t n = retried([&] { return write(handle, bytes + written, count - written); });
        if (n < 0) {
            // A full disk, a quota or the file size limit stores less than was given.
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;
            return failure(errno, HostCall::Write);
        }
        if (n == 0) break;
        written = static_cast<uint16_t>(written + n);
    }
    if (written) markDirty(handle);
    answer.value = written;
    return answer;
}

DosAnswer LinuxPlatform::closeHandle(uint16_t handle) {
    // As DOS writes a file's buffers and directory entry at its close, a file written through
    // the handle reaches the disk before the handle is given up.
    int commitError = 0;
    if (handle < kHandles && handles_[handle].open && !handles_[handle].writing) {
        // What was read is remembered as the file is at its close, after this run's reading.
        struct stat st;
        if (fstat(handle, &st) == 0)
            for (SeenFile& file : readFiles_)
                if (file.known && file.st.st_dev == st.st_dev && file.st.st_ino == st.st_ino) file.st = st;
    }
    if (handle < kHandles && handles_[handle].dirty && handles_[handle].regular && fsync(handle) != 0 && errno != EINVAL)
        commitError = errno;
    forget(handle);
    if (close(handle) != 0 && errno != EINTR) return failure(errno, HostCall::Close);
    if (commitError) return failure(commitError, HostCall::Commit);
    return DosAnswer{};
}

DosAnswer LinuxPlatform::deleteEntry(const char* dosPath) {
    if (!claimDrive()) return sharingViolation();
    HostPath path;
    if (!hostPath(dosPath, path)) return dosError(dos::kPathNotFound);
    struct stat st;
    if (stat(path.text, &st) != 0) return failure(errno, HostCall::Delete, &path);
    if (S_ISDIR(st.st_mode) || readOnly(st)) return dosError(dos::kAccessDenied);
    // A file that another process holds open is not deleted under it, as DOS would refuse. The
    // file is opened for writing where that is allowed, since emulated locks may want it.
    int held = -1;
    if (S_ISREG(st.st_mode)) {
        held = open(path.text, O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (held < 0) held = open(path.text, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (held >= 0 && lockFor(held, true)) {
            close(held);
            return sharingViolation();
        }
    }
    // Under the lock, nobody else can save the file before it is gone; one saved between this
    // run's reading and now is kept, and the run refused, as if it were still held.
    struct stat now = st;
    if (held >= 0 && fstat(held, &now) != 0) now = st;
    if (changedSinceRead(path, now)) {
        if (held >= 0) close(held);
        return sharingViolation();
    }
    // From the delete until the rename that follows, the file is under no name but the swap
    // file's, so a signal to end is held until then.
    holdEndingSignals(true);
    int error = unlink(path.text) == 0 ? 0 : errno;
    if (held >= 0) close(held);
    if (error) {
        holdEndingSignals(false);
        return failure(error, HostCall::Delete, &path);
    }
    deleted_ = SeenFile{true, path, st};
    if (int commit = commitDirectory(path)) return failure(commit, HostCall::Commit);
    return DosAnswer{};
}

DosAnswer LinuxPlatform::renameEntry(const char* dosFrom, const char* dosTo) {
    DosAnswer answer = renameHeld(dosFrom, dosTo);
    holdEndingSignals(false);
    return answer;
}

DosAnswer LinuxPlatform::renameHeld(const char* dosFrom, const char* dosTo) {
    if (!claimDrive()) return sharingViolation();
    HostPath from;
    HostPath to;
    if (!hostPath(dosFrom, from)) return dosError(dos::kPathNotFound);
    if (!hostPath(dosTo, to)) return dosError(dos::kNotSameDevice);
    // A file that takes the name of the one just deleted takes on what that one had, as editors
    // of settings files do.
    if (deleted_.known && strcmp(deleted_.path.text, to.text) == 0)
        giveWhatWasDeleted(from.text, deleted_.st.st_mode, deleted_.st.st_uid, deleted_.st.st_gid);
    // DOS never replaces an existing file: it answers "access denied" instead.
    int error = renameat2(AT_FDCWD, from.text, AT_FDCWD, to.text, RENAME_NOREPLACE) == 0 ? 0 : errno;
    if (error == EINVAL || error == ENOSYS) error = renameWithoutReplacing(from, to);
    // Missing while the file itself is there: the new name's directory is missing.
    if (error == ENOENT && access(from.text, F_OK) == 0) return dosError(dos::kPathNotFound);
    if (error == EEXIST) return dosError(dos::kAccessDenied);
    if (error) return failure(error, HostCall::Rename, &from);
    if (int commit = commitDirectory(to)) return failure(commit, HostCall::Commit);
    return DosAnswer{};
}

}  // namespace zentor
