// The record a run leaves on the file it puts in place of another, from just before the exchange
// of names until its replace is done: which file the exchange was to take out of its place, and
// under which name that file then stands. From its making the file carries a mark that it is a
// run's. A run ended between the two (killed, or failing to undo) leaves the record; the next run
// finds it when it opens the file, and where that other name holds anything but the file the
// record names, as it was, an engine's save was taken out of its place, and is put back. A file
// system without user attributes keeps no record.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <stddef.h>
#include <time.h>

namespace zentor {

constexpr size_t kSwapNameSize = 13;  // NAME.EXT, a DOS name, and its zero byte

struct ReplaceRecord {
    char swapName[kSwapNameSize];  // a DOS name in the same directory
    dev_t device;
    ino_t inode;
    off_t size;
    struct timespec modified;
};

// The record of the file `st` under the name `swapName`.
ReplaceRecord recordOf(const char* swapName, const struct stat& st);

// Whether the file `st` is the one the record names, as it was.
bool recordNames(const ReplaceRecord& record, const struct stat& st);

// Marks a file the run has just made as a run's, whose record is yet to be written: so that a
// swap file that a failed run leaves is never taken for an engine's save.
void markMade(int fd);

// Whether the file carries a record or the mark, and so was made by a run.
bool madeByARun(int fd);

// Leaves the record on the file, which the run made; 0, or the errno where none can be kept.
int leaveRecord(int fd, const ReplaceRecord& record);

// The record the file carries, if any.
bool readRecord(int fd, ReplaceRecord& record);

// The record taken off the file, once the replace it tells of is done.
void clearRecord(int fd);

}  // namespace zentor
