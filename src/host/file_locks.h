// What other processes do with a file, as a run must know it before it replaces the file: hold
// a lock on it, of any of the kinds Linux programs take (flock, POSIX record locks and open file
// description locks, which share one space), wait for one, or have it open, for writing or not.
// And the shared locks of both spaces by which a run keeps a file it read from being written
// under a lock of either kind until its replace is done.
//
// POSIX advisory locks bind only those who ask for them: a program that writes without a lock is
// seen only by its open file, and only while the kernel's leases can tell.
#pragma once

#include <sys/stat.h>

#include <stdint.h>

namespace zentor {

// A shared flock and a read lock of the whole file, on the descriptor's open file description,
// so that they last as long as any descriptor of it: 0, or EWOULDBLOCK when another process holds
// the file locked for writing in either space. Where a file system has no locks of a kind (or
// only emulates them), the file goes without.
int lockShared(int fd);

// Whether a process other than this one holds a lock of any kind on the file, which `fd` has
// open: a record lock is asked of the kernel, which sees one of any process; an flock, which it
// does not tell, is read from its list of locks, and only where another has the file open at all.
bool lockedByAnother(int fd, const struct stat& st);

// Whether a process waits for a lock of any kind on the file (it has it open, and once the lock
// is free will write into it). Without /proc, none is seen.
bool awaitedByAnother(const struct stat& st);

enum class OpenElsewhere : uint8_t {
    No,          // only `fd`'s open file description has the file
    ForReading,  // others have it open, none for writing
    ForWriting,  // another has it open for writing
    Unknown,     // no lease is granted here (another user's file, a file system without leases)
};

// Who else has the file of `fd`, which must be open for reading only, by the leases the kernel
// grants: a write lease only to the one open file description of an inode, a read lease only
// where none is open for writing. Each lease is given back at once; `whileLeased` is called while
// the first is held, and breaks it by answering false. An open by another in that moment waits
// for the lease to be given back (one that may not wait fails) and breaks it too; the break is
// signalled with SIGURG, which is ignored, and not with SIGIO, which would end the run. This
// spares the list of locks, whose reading waits until every processor has passed a quiescent
// state.
OpenElsewhere openElsewhere(int fd, bool (*whileLeased)());

}  // namespace zentor
