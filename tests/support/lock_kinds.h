// The kinds of lock Linux programs take on a file, for the engines and readers of the tests: an
// flock, a POSIX record lock, an open file description's record lock, each of the whole file.
#pragma once

#include <fcntl.h>
#include <sys/file.h>

#include <stdint.h>

namespace zentor {

enum class LockKind : uint8_t { Flock, Posix, OpenFile };

// Locks the whole file for writing or reading, waiting for the lock or not; 0 when it was taken.
inline int lockWith(int fd, LockKind kind, bool write, bool wait) {
    if (kind == LockKind::Flock) return flock(fd, (write ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB));
    struct flock lock {};
    lock.l_type = static_cast<short>(write ? F_WRLCK : F_RDLCK);
    lock.l_whence = SEEK_SET;
    int command = kind == LockKind::Posix ? (wait ? F_SETLKW : F_SETLK) : (wait ? F_OFD_SETLKW : F_OFD_SETLK);
    return fcntl(fd, command, &lock);
}

}  // namespace zentor
