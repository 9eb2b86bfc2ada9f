// The directory a run works in, held for the run, and the protocol by which a rewritten file
// takes the place of the file it was made from there.
//
// The directory may belong to another user, who controls every name in it. So every name is
// looked up through the directory's descriptor and never followed as a link; what the run read
// is remembered as it was when opened; a file to be written is always a fresh file this run
// made, never what was found under the name; owner and mode are given only through the
// descriptor of that fresh file; and a file is replaced by exchanging two names in one step,
// checked afterwards, so that the settings' name is never missing and a save made meanwhile by
// another program keeps it. The rest of the adapter moves bytes and translates errors.
#pragma once

#include <sys/stat.h>

#include <signal.h>

#include "host/host_calls.h"
#include "host/host_path.h"
#include "host/kept_attributes.h"

namespace zentor {

// A path's directory, entered from the held one without following links, and its last name.
struct Parent {
    int fd = -1;
    bool owned = false;  // a directory below the held one, opened for this lookup
    const char* name = nullptr;
    Parent() = default;
    Parent(const Parent&) = delete;
    Parent& operator=(const Parent&) = delete;
    ~Parent();
};

// The steps of the protocol that change or check the directory, where a test may step in.
enum class Step : uint8_t { Make, Hold, Give, Exchange, Verify, Lease, ExchangeBack, PutBack, RemoveOld, Delete, Rename, Commit };

class HeldDirectory {
public:
    // The start directory, opened and locked the first time a file service needs it; then the run
    // takes the identity it acts with there (owner_identity.h). A directory that cannot be opened,
    // that another run holds, or that the run will not act in, refuses the service.
    HostFailure claim();
    // From here on, the directory is held only against changes: runs that only look may hold
    // it together, and a run that would change it is refused meanwhile.
    void shareOnly() { sharing_ = true; }
    // Gives everything up, as a run does once its files are closed: the lock, so that the next
    // run is not refused while this one waits for a key, and every descriptor. A delete held
    // and never followed by its rename is not made: the file stays.
    void release();

    HostFailure enter(const HostPath& path, Parent& parent) const;
    // A name's inode, without following a link.
    HostFailure look(const HostPath& path, struct stat& st) const;
    // A directory's descriptor for reading its entries, the caller's to close.
    int openForListing(const HostPath& directory) const;

    // Remembers a file being read as it was when it was opened, and keeps it open, with the shared
    // locks its reading took, until the run gives the directory up; read again, it is remembered
    // anew.
    HostFailure noteRead(const HostPath& path, const struct stat& st, int fd);
    // For the file under a name to be written (`there`): where a replace of a file this run read
    // did not end and left its swap file under that name, the replace is finished, and an
    // engine's save it took out of its place put back, which refuses the run (EWOULDBLOCK).
    HostFailure finishInterrupted(const HostPath& swapPath, const struct stat& there);

    // What is under a name to be written: nothing (ENOENT), or a regular file that may be
    // written. It is only looked at, never opened for writing.
    HostFailure checkForWriting(const HostPath& path, struct stat& st) const;
    // A sharing violation (EWOULDBLOCK) when another process holds a lock on that file.
    HostFailure heldByAnother(const HostPath& path, const struct stat& st) const;
    // True when the file is the one this run last made, which the run may write again.
    bool madeHere(const struct stat& st) const;
    // A new descriptor of the file this run last made.
    int reopenMade() const;
    // Makes a fresh file under the name, removing whatever had the name: the run's own, with
    // the mode given (0600, 0400), and no other name. Gives a descriptor of it for reading and
    // writing.
    HostFailure make(const HostPath& path, mode_t mode, int& fd);

    // The delete: the file is checked (the one this run read, a regular file it may remove,
    // locked by no other process, and unchanged since this run opened it, when it did) and then
    // held, with the shared locks of its reading. Its name is removed only by what comes next: a
    // rename onto it replaces it in one step; another change to the directory carries the delete
    // out first. From here, the ending signals are held.
    HostFailure holdForDelete(const HostPath& path);
    // The checks of holdForDelete, for a run that only looks: nothing is held.
    HostFailure checkForDelete(const HostPath& path) const;
    // For a run that only looks, whether the run's user could make the file, removing what has
    // the name.
    HostFailure checkMayMake(const HostPath& path) const;
    // For a run that only looks, whether the run's user could give its file the owner and group
    // of the file under the name, as a rename onto it must.
    HostFailure checkMayGive(const HostPath& path) const;
    // A held delete carried out, before any other change to the directory.
    HostFailure settle();
    // The rename. Onto the name of the held delete, the two names are exchanged and the file now
    // under the old name must be the one held, unchanged, and one no process will write into;
    // otherwise the exchange is undone and the rename refused (EEXIST), so that another program's
    // save keeps the name. The undo checks that it brought this run's file back, and puts back a
    // newer save that it took out instead. A file this run made is given the held file's owner,
    // group, mode, ACL and label first, through its own descriptor, all of them or the rename is
    // refused, and they are taken back from it wherever it then does not hold the name
    // (kept_attributes.h); and it carries the replace's record until the replace is done
    // (replace_record.h).
    HostFailure rename(const HostPath& from, const HostPath& to);

    // Commits every file of the directory's file system, and of no other.
    void syncFileSystem() const;

    // Ends the holding of the ending signals, once the run's report is out: a signal held since
    // the delete then takes effect.
    void releaseSignals();

    // Replaced by a test to step in before each step: a result other than 0 makes the step fail
    // with that errno, as if its call had.
    static int (*testStep)(Step step);

private:
    // A file as this run saw it, and a descriptor of it where it keeps one: a file read, open with
    // the shared locks of its reading; the file the run made; the file a delete holds.
    struct Seen {
        bool known = false;
        HostPath path = {};
        struct stat st = {};
        int fd = -1;
    };
    // The schedule and the settings, and room for whatever else the program may read.
    static constexpr int kReadFiles = 4;

    HostFailure commit(const Parent& parent) const;
    HostFailure replace(const HostPath& from, const HostPath& to);
    HostFailure exchange(const Parent& from, const Parent& to, bool made);
    HostFailure deleteThenRename(const Parent& from, const Parent& to);
    HostFailure plainRename(const Parent& from, const Parent& to);
    HostFailure openForDelete(const HostPath& path, int& fd, struct stat& st) const;
    const Seen* readOf(const HostPath& path) const;
    int readOpenOf(const struct stat& st) const;
    bool takenOut(const HostPath& swapPath, const struct stat& there, const struct stat& put) const;
    void forgetRead(Seen& file);
    static bool willBeWritten(int fd, const struct stat& st);
    HostFailure exchangeChecked(const Parent& from, const Parent& to, const struct stat& expected);
    void dropHeld();
    void forgetMade();
    void holdSignals();

    int fd_ = -1;
    Seen read_[kReadFiles];
    Seen made_;
    MadeAttributes madeBefore_;
    Seen held_;
    bool holdingSignals_ = false;
    bool sharing_ = false;
    sigset_t signalsBefore_ = {};
};

}  // namespace zentor
