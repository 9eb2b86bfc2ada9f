// What the Linux adapter's parts share: the calls whose failures they answer, a failure as a
// call and its errno, and the few Linux facilities every part uses.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <errno.h>
#include <stdint.h>

namespace zentor {

// The Linux calls whose failures the adapter answers, for the errno values whose meaning
// depends on the call.
enum class HostCall : uint8_t {
    Any,
    ActAsOwner,  // the identity a run takes in a directory another user owns
    Open,
    OpenToWrite,
    Enter,  // a directory on the way to a name
    Create,
    Make,  // a fresh file made at the first write to a file opened for writing
    Read,
    Write,
    Commit,           // a written file's data to the disk
    CommitDirectory,  // a directory's entries to the disk, once its change is made
    Close,
    Search,
    Delete,
    Rename,
    Give,  // the settings' owner, group, mode, ACL and label given to the file that replaces them
    Device,
};

// A Linux call that failed, by its errno; no error is success.
struct HostFailure {
    int error = 0;
    HostCall during = HostCall::Any;
    explicit operator bool() const { return error != 0; }
};

// Every name is opened without following a link and without waiting: a FIFO or a device would
// otherwise block the run, or be read for ever.
constexpr int kLookFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// DOS's read-only attribute: no write permission for anyone, which holds even for root.
inline bool readOnly(const struct stat& st) {
    return !S_ISDIR(st.st_mode) && !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH));
}

inline bool sameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

inline bool sameTime(const struct timespec& a, const struct timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The same file with the same bytes: inode, length and modification time. The change time too,
// where no rename (which sets it) came in between.
inline bool unchanged(const struct stat& seen, const struct stat& now, bool renamedSince) {
    return sameInode(seen, now) && seen.st_size == now.st_size && sameTime(seen.st_mtim, now.st_mtim) &&
           (renamedSince || sameTime(seen.st_ctim, now.st_ctim));
}

// Takes the lock that stands for DOS's compatibility sharing mode: readers share, a writer is
// alone. Only a lock another process holds refuses: where a file system has no such locks (or
// only emulates them, wanting other access), files go unlocked, as on DOS without SHARE.
inline int lockFor(int fd, bool exclusive) {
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

}  // namespace zentor
