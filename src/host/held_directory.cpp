// The held directory: names looked up without following links, fresh files, and the replace by
// an exchange of names.
#include "host/held_directory.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <stdio.h>
#include <string.h>

#include "host/ending_signals.h"
#include "host/file_locks.h"
#include "host/kept_attributes.h"
#include "host/owner_identity.h"
#include "host/removal_rules.h"
#include "host/replace_record.h"

namespace zentor {
namespace {

int step(Step which) { return HeldDirectory::testStep ? HeldDirectory::testStep(which) : 0; }

// For file systems that cannot rename without replacing: a second link and the old name removed,
// or, where there are no links, a rename after making sure the new name is free.
int renameWithoutReplacing(const Parent& from, const Parent& to) {
    if (linkat(from.fd, from.name, to.fd, to.name, 0) == 0)
        // The file has its new name; the old one left behind would be a second name for it.
        return unlinkat(from.fd, from.name, 0) == 0 ? 0 : EIO;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
    struct stat st;
    if (fstatat(to.fd, to.name, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return renameat(from.fd, from.name, to.fd, to.name) == 0 ? 0 : errno;
}

// A test's stand-in for the moment a lease is held; false breaks it.
bool leaseMoment() { return step(Step::Lease) == 0; }

// How often an undo may find a newer save taken out with it, and put it back, before it gives up:
// each round takes another save, made within microseconds of the last.
constexpr int kPutBackRounds = 8;

// The answers of a file system that cannot exchange two names.
bool noExchange(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

}  // namespace

int (*HeldDirectory::testStep)(Step) = nullptr;

Parent::~Parent() {
    if (owned) close(fd);
}

HostFailure HeldDirectory::claim() {
    if (fd_ >= 0) return {};
    int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {errno, HostCall::Open};
    // Two runs in one directory would interleave their deletes and renames: one could delete the
    // settings another had just put in place. So a run holds its directory, and a second is
    // refused there, as a sharing violation.
    if (int error = lockFor(fd, !sharing_)) {
        close(fd);
        return {error, HostCall::Open};
    }
    if (HostFailure failure = actAsOwnerOf(fd)) {
        close(fd);
        return failure;
    }
    fd_ = fd;
    return {};
}

void HeldDirectory::release() {
    dropHeld();
    forgetMade();
    for (Seen& file : read_) forgetRead(file);
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

void HeldDirectory::forgetRead(Seen& file) {
    if (file.fd >= 0) close(file.fd);
    file = Seen{};
}

// Each directory on the way is entered without following a link; canonical DOS paths hold no
// "." or "..", and none is taken, so nothing outside the held directory can be reached.
HostFailure HeldDirectory::enter(const HostPath& path, Parent& parent) const {
    const char* slash = strrchr(path.text, '/');
    if (!slash) {
        parent.fd = fd_;
        parent.name = path.text;
        return {};
    }
    HostPath directory = directoryOf(path);
    int at = fd_;
    for (char *component = directory.text, *next; component; component = next) {
        next = strchr(component, '/');
        if (next) *next++ = '\0';
        int fd = strcmp(component, ".") == 0 || strcmp(component, "..") == 0 || !*component
                     ? (errno = ENOENT, -1)
                     : openat(at, component, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int error = errno;
        if (at != fd_) close(at);
        if (fd < 0) return {error, HostCall::Enter};
        at = fd;
    }
    parent.fd = at;
    parent.owned = true;
    parent.name = slash + 1;
    return {};
}

HostFailure HeldDirectory::look(const HostPath& path, struct stat& st) const {
    Parent parent;
    if (HostFailure failure = enter(path, parent)) return failure;
    if (fstatat(parent.fd, parent.name, &st, AT_SYMLINK_NOFOLLOW) != 0) return {errno, HostCall::Search};
    return {};
}

// The directory is entered as the parent of a name in it, as every other lookup enters it.
int HeldDirectory::openForListing(const HostPath& directory) const {
    HostPath inside = joined(directory, "X");
    Parent parent;
    if (enter(inside, parent)) return -1;
    return openat(parent.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

HostFailure HeldDirectory::noteRead(const HostPath& path, const struct stat& st, int fd) {
    int kept = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (kept < 0) return {errno, HostCall::Open};
    Seen* slot = &read_[0];
    for (Seen& file : read_) {
        if (file.known && strcmp(file.path.text, path.text) == 0) {
            slot = &file;
            break;
        }
        if (!file.known && slot->known) slot = &file;
    }
    forgetRead(*slot);
    *slot = Seen{true, path, st, kept};
    // A file read under two names (through a link) keeps one open file description for both, so
    // that the run's locks on it lie on one description and are never taken for another's.
    for (Seen& file : read_) {
        if (&file == slot || !file.known || !sameInode(file.st, st)) continue;
        int same = fcntl(kept, F_DUPFD_CLOEXEC, 0);
        if (same < 0) return {errno, HostCall::Open};
        close(file.fd);
        file.fd = same;
    }
    return {};
}

const HeldDirectory::Seen* HeldDirectory::readOf(const HostPath& path) const {
    for (const Seen& file : read_)
        if (file.known && strcmp(file.path.text, path.text) == 0) return &file;
    return nullptr;
}

// This run's open file of the file, as it read it under any name; -1 where it read it under none.
int HeldDirectory::readOpenOf(const struct stat& st) const {
    for (const Seen& file : read_)
        if (file.known && file.fd >= 0 && sameInode(file.st, st)) return file.fd;
    return -1;
}

HostFailure HeldDirectory::checkForWriting(const HostPath& path, struct stat& st) const {
    Parent parent;
    if (HostFailure failure = enter(path, parent)) return failure;
    if (fstatat(parent.fd, parent.name, &st, AT_SYMLINK_NOFOLLOW) != 0) return {errno, HostCall::OpenToWrite};
    if (S_ISLNK(st.st_mode)) return {ELOOP, HostCall::OpenToWrite};
    if (!S_ISREG(st.st_mode) || readOnly(st)) return {EACCES, HostCall::OpenToWrite};
    return {};
}

HostFailure HeldDirectory::heldByAnother(const HostPath& path, const struct stat& st) const {
    Parent parent;
    if (HostFailure failure = enter(path, parent)) return failure;
    // Opened for reading only, to see whether another process holds it locked.
    int fd = openat(parent.fd, parent.name, kLookFlags);
    if (fd < 0) return {errno, HostCall::OpenToWrite};
    struct stat now;
    int error = fstat(fd, &now) != 0 ? errno : 0;
    // The run's own locks, where it read the file under another name, are not another's.
    int own = error ? -1 : readOpenOf(now);
    if (!error) error = !sameInode(st, now) || lockedByAnother(own >= 0 ? own : fd, now) ? EWOULDBLOCK : 0;
    close(fd);
    return {error, HostCall::OpenToWrite};
}

// Where a run would make the file: a directory it may write, and whatever has the name one it may
// remove, as the making removes it.
HostFailure HeldDirectory::checkMayMake(const HostPath& path) const {
    Parent parent;
    if (HostFailure failure = enter(path, parent)) return failure;
    if (faccessat(parent.fd, ".", W_OK | X_OK, AT_EACCESS) != 0) return {errno, HostCall::Make};
    int fd = openat(parent.fd, parent.name, kLookFlags);
    if (fd < 0) return errno == ENOENT ? HostFailure{} : HostFailure{errno, HostCall::Make};
    struct stat st;
    int error = fstat(fd, &st) != 0 ? errno : mayRemoveFrom(parent.fd, fd, st);
    close(fd);
    return {error, HostCall::Make};
}

HostFailure HeldDirectory::checkMayGive(const HostPath& path) const {
    struct stat st;
    if (HostFailure failure = look(path, st)) return failure.error == ENOENT ? HostFailure{} : failure;
    return mayGiveOwner(st) ? HostFailure{} : HostFailure{EPERM, HostCall::Give};
}

bool HeldDirectory::madeHere(const struct stat& st) const { return made_.fd >= 0 && sameInode(made_.st, st); }

int HeldDirectory::reopenMade() const { return made_.fd >= 0 ? fcntl(made_.fd, F_DUPFD_CLOEXEC, 0) : -1; }

HostFailure HeldDirectory::make(const HostPath& path, mode_t mode, int& fd) {
    if (HostFailure failure = settle()) return failure;
    Parent parent;
    if (HostFailure failure = enter(path, parent)) return failure;
    if (int error = step(Step::Make)) return {error, HostCall::Make};
    // What had the name is only unlinked, never written: it may be a link to any file.
    if (unlinkat(parent.fd, parent.name, 0) != 0 && errno != ENOENT) return {errno, HostCall::Make};
    fd = openat(parent.fd, parent.name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0) return {errno, HostCall::Make};
    markMade(fd);
    struct stat st;
    int kept = fstat(fd, &st) == 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (kept < 0) {
        int error = errno;
        close(fd);
        return {error, HostCall::Make};
    }
    forgetMade();
    made_ = Seen{true, path, st, kept};
    return {};
}

HostFailure HeldDirectory::holdForDelete(const HostPath& path) {
    if (HostFailure failure = settle()) return failure;
    if (int error = step(Step::Hold)) return {error, HostCall::Delete};
    int fd = -1;
    struct stat st;
    if (HostFailure failure = openForDelete(path, fd, st)) return failure;
    dropHeld();
    held_ = Seen{true, path, st, fd};
    holdSignals();
    return {};
}

// The delete's checks. The file is the one this run read, as it opened it, with the shared locks
// it took then, which an engine that locks before it writes has been waiting for ever since; one
// that another name has since taken the place of is another program's save. It must be a regular
// file the run may remove (not read-only, not immutable or append-only, in a directory that lets
// the run's user remove it), on which no other process holds a lock of any kind, and unchanged
// since it was read, so that what an engine saved without a lock is not lost to a rewrite of what
// was there before. A file not read is opened here, and locked as a read would lock it. The
// descriptor is the caller's when they pass.
HostFailure HeldDirectory::openForDelete(const HostPath& path, int& fd, struct stat& st) const {
    Parent parent;
    if (HostFailure failure = enter(path, parent)) return failure;
    const Seen* read = readOf(path);
    struct stat named;
    if (read && fstatat(parent.fd, parent.name, &named, AT_SYMLINK_NOFOLLOW) != 0) return {errno, HostCall::Delete};
    if (read && !sameInode(named, read->st)) return {EWOULDBLOCK, HostCall::Delete};
    fd = read ? fcntl(read->fd, F_DUPFD_CLOEXEC, 0) : openat(parent.fd, parent.name, kLookFlags);
    if (fd < 0) return {errno, HostCall::Delete};
    int error = 0;
    if (fstat(fd, &st) != 0) error = errno;
    else if (!S_ISREG(st.st_mode) || readOnly(st)) error = EACCES;
    // A file read under another name is held as it was read there.
    if (!error && !read && readOpenOf(st) >= 0) {
        close(fd);
        fd = fcntl(readOpenOf(st), F_DUPFD_CLOEXEC, 0);
        if (fd < 0) return {errno, HostCall::Delete};
    } else if (!error && !read) {
        error = lockShared(fd);
    }
    if (!error) error = mayRemoveFrom(parent.fd, fd, st);
    if (error == EPERM) error = EACCES;
    if (!error && (lockedByAnother(fd, st) || (read && !unchanged(read->st, st, false)))) error = EWOULDBLOCK;
    if (error) {
        close(fd);
        fd = -1;
        return {error, HostCall::Delete};
    }
    return {};
}

HostFailure HeldDirectory::checkForDelete(const HostPath& path) const {
    int fd = -1;
    struct stat st;
    HostFailure failure = openForDelete(path, fd, st);
    if (fd >= 0) close(fd);
    return failure;
}

HostFailure HeldDirectory::settle() {
    if (!held_.known) return {};
    Seen held = held_;
    held_ = Seen{};
    Parent parent;
    HostFailure failure = enter(held.path, parent);
    struct stat named;
    struct stat now;
    // A file that has taken the name since, or the held one changed since, is another's, and
    // stays.
    if (!failure && fstatat(parent.fd, parent.name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(named, held.st) &&
        fstat(held.fd, &now) == 0 && unchanged(held.st, now, false)) {
        if (int error = step(Step::Delete)) failure = {error, HostCall::Delete};
        else if (unlinkat(parent.fd, parent.name, 0) != 0) failure = {errno, HostCall::Delete};
        else failure = commit(parent);
    }
    close(held.fd);
    return failure;
}

HostFailure HeldDirectory::rename(const HostPath& from, const HostPath& to) {
    if (held_.known && strcmp(held_.path.text, to.text) == 0) {
        HostFailure failure = replace(from, to);
        // The held delete is over: carried out by the exchange, or given up with the old file
        // still under its name.
        dropHeld();
        return failure;
    }
    if (HostFailure failure = settle()) return failure;
    Parent source;
    Parent target;
    if (HostFailure failure = enter(from, source)) return failure;
    if (HostFailure failure = enter(to, target)) return failure;
    return plainRename(source, target);
}

// The file this run made takes the held file's attributes just before the exchange, and gives
// them back wherever it then does not hold the settings' name, so that a swap file left behind
// has only what it was made with.
HostFailure HeldDirectory::replace(const HostPath& fromPath, const HostPath& toPath) {
    Parent from;
    Parent to;
    if (HostFailure failure = enter(fromPath, from)) return failure;
    if (HostFailure failure = enter(toPath, to)) return failure;
    bool made = made_.fd >= 0 && strcmp(made_.path.text, fromPath.text) == 0;
    if (!made) return exchange(from, to, false);
    madeBefore_.recorded = false;
    int error = step(Step::Give);
    if (!error) error = giveKept(made_.fd, held_.fd, held_.st, madeBefore_);
    HostFailure failure = error ? HostFailure{error, HostCall::Give} : exchange(from, to, true);
    struct stat named;
    if (failure && !(fstatat(to.fd, to.name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(named, made_.st)))
        takeBackKept(made_.fd, madeBefore_);
    forgetMade();
    return failure;
}

// The exchange of the two names, checked on both sides. `made` when the old name should hold the
// file this run made, which must then be the one exchanged: a file another put in its place is not
// put in the settings' place.
HostFailure HeldDirectory::exchange(const Parent& from, const Parent& to, bool made) {
    struct stat swap;
    if (fstatat(from.fd, from.name, &swap, AT_SYMLINK_NOFOLLOW) != 0) return {errno, HostCall::Rename};
    if (made && !sameInode(swap, made_.st)) return {ENOENT, HostCall::Rename};

    // The record that a run killed from here on leaves for the next, where the file system keeps
    // one (doc/linux.md, on a run killed between the exchange and its checks).
    if (made && from.fd == to.fd) leaveRecord(made_.fd, recordOf(from.name, held_.st));
    int error = step(Step::Exchange);
    if (!error && renameat2(from.fd, from.name, to.fd, to.name, RENAME_EXCHANGE) != 0) error = errno;
    // Without an exchange nothing is taken out of its place, and there is nothing to record.
    if (noExchange(error) && made) clearRecord(made_.fd);
    if (noExchange(error)) return deleteThenRename(from, to);
    if (error) return {error, HostCall::Rename};

    // The old name now holds what the new one held. It must be the file held, unchanged: otherwise
    // an engine saved its settings in between, and the exchange is undone so that the save gets
    // the name back. It is undone too where an engine is about to write into the held file, which
    // with the exchange standing would be a file without a name: one that has it open for writing
    // (to lock it, or to write without a lock) or waits for a lock on it, which only the kernel's
    // leases and its list of locks tell.
    struct stat old;
    struct stat held;
    struct stat now;
    int verify = step(Step::Verify);
    if (!verify && fstatat(from.fd, from.name, &old, AT_SYMLINK_NOFOLLOW) != 0) verify = errno;
    if (!verify && fstat(held_.fd, &held) != 0) verify = errno;
    bool oldIsHeld = !verify && sameInode(old, held_.st) && unchanged(held_.st, held, true);
    // The new name must hold this run's file. Another file there came after the exchange (or in
    // place of this run's file just before it): what another program put there stays, and so
    // does what is under the old name.
    int look = made && fstatat(to.fd, to.name, &now, AT_SYMLINK_NOFOLLOW) != 0 ? errno : 0;
    if (look) return {look, HostCall::CommitDirectory};
    if (made && !sameInode(now, made_.st)) return {EEXIST, HostCall::Rename};
    if (!oldIsHeld || willBeWritten(held_.fd, held_.st)) {
        if (int back = step(Step::ExchangeBack)) return {back, HostCall::CommitDirectory};
        if (HostFailure failure = exchangeChecked(from, to, made_.st)) return failure;
        return {verify ? verify : EEXIST, HostCall::Rename};
    }
    if (int remove = step(Step::RemoveOld)) return {remove, HostCall::CommitDirectory};
    if (unlinkat(from.fd, from.name, 0) != 0) return {errno, HostCall::CommitDirectory};
    if (HostFailure failure = commit(to)) return failure;
    if (from.fd != to.fd)
        if (HostFailure failure = commit(from)) return failure;
    // Done: the next run has nothing to finish.
    if (made) clearRecord(made_.fd);
    return {};
}

// Whether a process will write into the held file: one that has it open for writing (with a
// lock to come, or none) or waits for a lock on it.
bool HeldDirectory::willBeWritten(int fd, const struct stat& st) {
    switch (openElsewhere(fd, leaseMoment)) {
    case OpenElsewhere::No:
        return false;
    case OpenElsewhere::ForWriting:
        return true;
    case OpenElsewhere::ForReading:
    case OpenElsewhere::Unknown:
        break;
    }
    return awaitedByAnother(st);
}

// Exchanges the two names once more, so that `to` holds what `from` holds now, and `from` gets
// `expected` back. Where another file comes to `from` instead, a save newer than what `to` held
// took that name in the moment before, and went out with the exchange: it is exchanged back, and
// what `to` held then, older, stays under `from`. Round by round the newest save keeps the name,
// and the only save left under `from`, where the next run removes it, is one a newer save
// replaced.
HostFailure HeldDirectory::exchangeChecked(const Parent& from, const Parent& to, const struct stat& expected) {
    struct stat wanted = expected;
    for (int round = 0; round < kPutBackRounds; ++round) {
        if (int error = round ? step(Step::PutBack) : 0) return {error, HostCall::CommitDirectory};
        // What `from` holds now goes to `to`, and is what the next exchange, if one is needed,
        // must bring back: no engine renames a save onto the swap file's name, so it cannot change
        // in between, where what `to` holds can.
        struct stat going;
        if (fstatat(from.fd, from.name, &going, AT_SYMLINK_NOFOLLOW) != 0) return {errno, HostCall::CommitDirectory};
        if (renameat2(from.fd, from.name, to.fd, to.name, RENAME_EXCHANGE) != 0) return {errno, HostCall::CommitDirectory};
        struct stat came;
        if (fstatat(from.fd, from.name, &came, AT_SYMLINK_NOFOLLOW) != 0) return {errno, HostCall::CommitDirectory};
        if (sameInode(came, wanted)) return {};
        wanted = going;
    }
    return {EAGAIN, HostCall::CommitDirectory};
}

// Without an exchange, as DOS does it: the held file deleted, then the rename, which replaces
// nothing.
HostFailure HeldDirectory::deleteThenRename(const Parent& from, const Parent& to) {
    // Its failures are told as the rename's, not the delete's: the program reads "access denied"
    // from a rename as "the new name exists", which a refused delete must not say.
    struct stat named;
    bool there = fstatat(to.fd, to.name, &named, AT_SYMLINK_NOFOLLOW) == 0;
    if (!there && errno != ENOENT) return {errno, HostCall::Rename};
    // A file that took the name since it was held is another program's save, and stays.
    if (there && !sameInode(named, held_.st)) return {EEXIST, HostCall::Rename};
    if (!there) return plainRename(from, to);
    if (int error = step(Step::Delete)) return {error, HostCall::Rename};
    if (unlinkat(to.fd, to.name, 0) != 0) return {errno, HostCall::Rename};
    if (HostFailure failure = commit(to)) return failure;
    // With the settings' name gone, a failure is told as the disk's: the files show what is left.
    HostFailure failure = plainRename(from, to);
    if (failure) failure.during = HostCall::CommitDirectory;
    return failure;
}

// DOS never replaces an existing file: it answers "access denied" instead.
HostFailure HeldDirectory::plainRename(const Parent& from, const Parent& to) {
    int error = step(Step::Rename);
    if (!error && renameat2(from.fd, from.name, to.fd, to.name, RENAME_NOREPLACE) != 0) error = errno;
    if (noExchange(error)) error = renameWithoutReplacing(from, to);
    if (error) return {error, HostCall::Rename};
    if (HostFailure failure = commit(to)) return failure;
    return from.fd == to.fd ? HostFailure{} : commit(from);
}

// A change to a directory reaches the disk only when the directory itself is committed.
HostFailure HeldDirectory::commit(const Parent& parent) const {
    if (int error = step(Step::Commit)) return {error, HostCall::CommitDirectory};
    if (fsync(parent.fd) != 0 && errno != EINVAL) return {errno, HostCall::CommitDirectory};
    return {};
}

void HeldDirectory::syncFileSystem() const {
    if (fd_ >= 0) syncfs(fd_);
}

void HeldDirectory::dropHeld() {
    if (held_.fd >= 0) close(held_.fd);
    held_ = Seen{};
}

void HeldDirectory::forgetMade() {
    if (made_.fd >= 0) close(made_.fd);
    made_ = Seen{};
}

// A signal held is delivered, and ends the process, once it is let through; the signals that
// were held when the process began stay held.
void HeldDirectory::holdSignals() {
    if (holdingSignals_) return;
    sigset_t ending;
    endingSignals(ending);
    sigprocmask(SIG_BLOCK, &ending, &signalsBefore_);
    holdingSignals_ = true;
}

void HeldDirectory::releaseSignals() {
    if (!holdingSignals_) return;
    holdingSignals_ = false;
    sigprocmask(SIG_SETMASK, &signalsBefore_, nullptr);
}

}  // namespace zentor
