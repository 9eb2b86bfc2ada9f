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
//
// Calling sequence. The file services call it in the order the program asks for them:
//
//   claim()              first in every file service: the first call opens and locks the
//                        directory and takes the identity the run acts with there.
//   noteRead()           a file opened for reading is remembered as it was, and kept open with the
//                        shared locks of its reading: the file is read.
//   finishInterrupted()  an open for writing first finishes a replace that an earlier run left
//                        unfinished under that name (interrupted_replace.cpp).
//   make()               the fresh file, made at its creation or its first write: made.
//   holdForDelete()      the delete: the file read is checked and held, not removed: held. The
//                        signals that end the process are held from here on.
//   rename()             onto the held name: the made file is given the held file's attributes
//                        and the replace's record, and the two names are exchanged in one step:
//                        exchanged. Checked, the old file is removed and the directory committed:
//                        settled. Or the checks find another program's save, and the exchange is
//                        undone, the rename refused: undone.
//   releaseSignals()     once the report is out (platform.h, consoleOutput).
//   release()            once every file is closed (platform.h, flushKeyboard): the lock and every
//                        descriptor given up.
//
// A run that only looks (shareOnly) calls checkForDelete, checkMayMake and checkMayGive instead,
// which hold, make and rename nothing. Tests step in before each step that changes or checks the
// directory (testStep).
//
// The states of a replace and the calls that move between them:
//
//   read       holdForDelete: held; where its checks fail, nothing is held.
//   made       make again: the file made before is forgotten, and the new one is made.
//   held       rename onto its name, from the made file: exchanged, then settled or undone;
//              from any other file, the same without attributes or record. Where the file
//              system cannot exchange names, the held file is deleted and then the made file
//              renamed, as DOS does. The held file is given up whatever the rename answers.
//   held       make, holdForDelete, or a rename onto another name: the held delete is carried out
//              first (settle): the old file removed where it still has its name, unchanged, and
//              the directory committed; a file that has taken the name since stays.
//   held       release: given up, and the file stays; a delete no change followed is not made.
//   exchanged  the checks pass: settled, the record taken off. They fail: the names exchanged
//              back, until the file that comes back is this run's own (a newer save taken out
//              with it is put back): undone, the made file's attributes taken back.
//
// Error handling. Every call answers a HostFailure, an errno and the call that met it, which
// linux_errors.cpp turns into the DOS answer; nothing here raises. A refusal says who else is at
// work: EWOULDBLOCK, another process holds a lock on the file or another run the directory;
// EEXIST at the rename, another program's save has the name; EACCES or EPERM, what Linux would
// refuse the run's user. Until the exchange a failure changes no name: the settings stay as they
// were read, and the made file under its own name, the run's, mode 0600. From the exchange on, a
// failure to check, undo or finish it is told as the disk's (HostCall::CommitDirectory): the
// files show what is left, and where the replace did not end, the record on the made file
// (replace_record.h) lets the next run finish it.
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
    // Gives everything up, as a run does once its files are closed (platform.h, flushKeyboard):
    // the lock, so that the next run is not refused while this one waits for a key, and every
    // descriptor. A delete held and never followed by its rename is not made: the file stays.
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

    // Ends the holding of the ending signals, once the run's report is out (platform.h,
    // consoleOutput): a signal held since the delete then takes effect.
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

    // A held delete carried out, before any other change to the directory.
    HostFailure settle();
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
    Seen read_[kReadFiles];  // read: each file read, until release
    Seen made_;              // made: the fresh file, until the rename from it or release
    MadeAttributes madeBefore_;
    Seen held_;                    // held: the delete, until it is settled, undone or released
    bool holdingSignals_ = false;  // from a delete until the report is out
    bool sharing_ = false;         // a run that only looks (shareOnly)
    sigset_t signalsBefore_ = {};
};

}  // namespace zentor
