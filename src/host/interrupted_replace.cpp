// The next run's part in a replace that did not end: the record on the settings it read,
// looked at as it opens the swap file's name to write it.
#include <fcntl.h>
#include <unistd.h>

#include <string.h>

#include "host/held_directory.h"
#include "host/replace_record.h"

namespace zentor {

// The swap file's name, about to be written, may hold what a replace that did not end (its run
// killed, or unable to undo its exchange) left there, which the settings, read by this run,
// carry the record of. Where that is the file the replace took out of its place, as it was, the
// replace stood, and only its record is left to take off. Where it is a newer file of the
// settings' owner's, not a run's own (which carries a record of its own), it is a save of the
// engine's that the exchange took out of its place (made just before the exchange, or written
// into the old file by an engine that waited for its lock), which the making of the swap file
// would remove: it is put back under the settings' name, and this run, which read the file the
// exchange had put there instead, is refused, so that the next rewrites the save. A run that
// only looks changes nothing, and is refused where a run would be.
HostFailure HeldDirectory::finishInterrupted(const HostPath& swapPath, const struct stat& there) {
    if (madeHere(there)) return {};
    Seen* settings = nullptr;
    ReplaceRecord record;
    for (Seen& file : read_)
        if (file.known && file.fd >= 0 && readRecord(file.fd, record) && strcmp(record.swapName, lastComponent(swapPath)) == 0 &&
            strcmp(directoryOf(file.path).text, directoryOf(swapPath).text) == 0)
            settings = &file;
    if (!settings) return {};
    if (!recordNames(record, there) && takenOut(swapPath, there, settings->st)) {
        if (sharing_) return {EWOULDBLOCK, HostCall::OpenToWrite};
        Parent swap;
        Parent named;
        if (HostFailure failure = enter(swapPath, swap)) return failure;
        if (HostFailure failure = enter(settings->path, named)) return failure;
        if (HostFailure failure = exchangeChecked(swap, named, settings->st)) return failure;
        if (HostFailure failure = commit(named)) return failure;
        clearRecord(settings->fd);
        return {EWOULDBLOCK, HostCall::OpenToWrite};
    }
    if (sharing_) return {};
    clearRecord(settings->fd);
    // Taking the record off changes the file's change time: the run's own change, which the
    // delete's check that the file is unchanged must not take for another program's.
    if (fstat(settings->fd, &settings->st) != 0) return {errno, HostCall::OpenToWrite};
    return {};
}

// Whether the file under the swap file's name is an engine's save: the settings' owner's, not
// made by a run, and not older than the file the replace put in the settings' place.
bool HeldDirectory::takenOut(const HostPath& swapPath, const struct stat& there, const struct stat& put) const {
    if (!S_ISREG(there.st_mode) || there.st_uid != put.st_uid) return false;
    if (put.st_mtim.tv_sec > there.st_mtim.tv_sec ||
        (put.st_mtim.tv_sec == there.st_mtim.tv_sec && put.st_mtim.tv_nsec > there.st_mtim.tv_nsec))
        return false;
    Parent parent;
    if (enter(swapPath, parent)) return false;
    int fd = openat(parent.fd, parent.name, kLookFlags);
    if (fd < 0) return false;
    struct stat now;
    bool engines = fstat(fd, &now) == 0 && sameInode(now, there) && !madeByARun(fd);
    close(fd);
    return engines;
}

}  // namespace zentor
