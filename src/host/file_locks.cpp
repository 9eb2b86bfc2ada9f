// Locks, waiters and other openers of a file, by record locks, the kernel's list of locks and
// leases.
#include "host/file_locks.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host/host_calls.h"

namespace zentor {
namespace {

// The whole file, from its start to any end it may come to have.
struct flock wholeFile(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

// One line of /proc/locks: "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF", a waiter's with
// "-> " before its kind, under the lock it waits for.
struct ListedLock {
    bool waiter;
    bool flock;
    long pid;  // -1 for an open file description's lock
    char file[48];
};

bool readListedLock(const char* line, ListedLock& lock) {
    const char* rest = strchr(line, ':');
    if (!rest) return false;
    ++rest;
    while (*rest == ' ') ++rest;
    lock.waiter = strncmp(rest, "-> ", 3) == 0;
    if (lock.waiter) rest += 3;
    char kind[16];
    char mode[16];
    char type[16];
    if (sscanf(rest, "%15s %15s %15s %ld %47s", kind, mode, type, &lock.pid, lock.file) != 5) return false;
    lock.flock = strcmp(kind, "FLOCK") == 0;
    return true;
}

// True when a lock of the list, on the file of `st`, answers `wanted`.
template <class Wanted>
bool listed(const struct stat& st, Wanted wanted) {
    int fd = open("/proc/locks", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char file[48];
    snprintf(file, sizeof file, "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev), static_cast<unsigned long>(st.st_ino));
    char buffer[4096];
    size_t kept = 0;
    bool found = false;
    for (ssize_t n; !found && (n = read(fd, buffer + kept, sizeof buffer - 1 - kept)) > 0;) {
        buffer[kept + static_cast<size_t>(n)] = '\0';
        char* line = buffer;
        for (char* end; !found && (end = strchr(line, '\n')); line = end + 1) {
            *end = '\0';
            ListedLock lock;
            found = readListedLock(line, lock) && strcmp(lock.file, file) == 0 && wanted(lock);
        }
        // A piece of a line waits for the rest; a line longer than the buffer names no lock.
        kept = strlen(line);
        if (kept == sizeof buffer - 1) kept = 0;
        memmove(buffer, line, kept);
    }
    close(fd);
    return found;
}

// This process as the list names it: its number in the namespace of the /proc that is mounted,
// which in a namespace of the run's own is not the one getpid() gives.
long pidInLocks() {
    char link[32] = {};
    if (readlink("/proc/self", link, sizeof link - 1) <= 0) return getpid();
    return strtol(link, nullptr, 10);
}

// Takes the lease and gives it back; true when it was granted and nothing broke it meanwhile.
bool leaseHeld(int fd, int type, bool (*whileLeased)(), int& refusal) {
    // The signal is set for each lease: giving one back sets the descriptor's signal back to SIGIO.
    if (fcntl(fd, F_SETSIG, SIGURG) != 0 || fcntl(fd, F_SETLEASE, type) != 0) {
        refusal = errno;
        return false;
    }
    bool unbroken = (!whileLeased || whileLeased()) && fcntl(fd, F_GETLEASE) == type;
    fcntl(fd, F_SETLEASE, F_UNLCK);
    refusal = unbroken ? 0 : EAGAIN;
    return unbroken;
}

}  // namespace

int lockShared(int fd) {
    if (int error = lockFor(fd, false)) return error;
    struct flock lock = wholeFile(F_RDLCK);
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
    return errno == EAGAIN || errno == EACCES ? EWOULDBLOCK : 0;
}

bool lockedByAnother(int fd, const struct stat& st) {
    // A write lock of the whole file meets every record lock of another, read or write, and none
    // of this open file description's own.
    struct flock probe = wholeFile(F_WRLCK);
    if (fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) return true;
    if (openElsewhere(fd, nullptr) == OpenElsewhere::No) return false;
    long self = pidInLocks();
    return listed(st, [self](const ListedLock& lock) { return !lock.waiter && lock.flock && lock.pid != self; });
}

bool awaitedByAnother(const struct stat& st) {
    return listed(st, [](const ListedLock& lock) { return lock.waiter; });
}

OpenElsewhere openElsewhere(int fd, bool (*whileLeased)()) {
    int refusal = 0;
    if (leaseHeld(fd, F_WRLCK, whileLeased, refusal)) return OpenElsewhere::No;
    if (refusal != EAGAIN) return OpenElsewhere::Unknown;
    if (leaseHeld(fd, F_RDLCK, nullptr, refusal)) return OpenElsewhere::ForReading;
    return refusal == EAGAIN ? OpenElsewhere::ForWriting : OpenElsewhere::Unknown;
}

}  // namespace zentor
