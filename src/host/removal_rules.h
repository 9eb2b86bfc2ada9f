// What Linux asks, beyond the permission bits, before a name may be removed from a directory or
// exchanged: that neither the file nor the directory is immutable or append-only, and in a
// sticky directory, that the run's user owns the file or the directory or is root. Asked before
// any name changes, so that a run that would be refused is refused before it has changed
// anything, and a run that only looks gives the same answer.
#pragma once

#include <sys/stat.h>

namespace zentor {

// 0 when the run's user may remove the file `fd` (`st`) from the directory `directory`, EPERM
// when it may not, or the errno of a directory that cannot be looked at. A file system without
// attribute flags has none that forbid it.
int mayRemoveFrom(int directory, int fd, const struct stat& st);

}  // namespace zentor
