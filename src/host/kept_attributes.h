// What the settings keep when a file the run made takes their place: owner, group, permission bits
// (never a set-user-ID, set-group-ID or sticky bit), access ACL and security label. They are given
// all or not at all, through the made file's own descriptor, just before it takes the name; where
// it then does not take it, they are taken back, so that a swap file left behind is as it was
// made: the run's, with mode 0600.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <stddef.h>

namespace zentor {

// As an editor that saves by renaming keeps them: the access ACL, which a fresh file may have been
// given from the directory's default and so loses when the old file had none (the directory's
// owner sets that default, which would open the settings to whoever it names once the mode gives
// its mask the group's bits), and the security label. A file system without them has none to keep.
inline constexpr const char* kKeptAttributes[] = {"system.posix_acl_access", "security.selinux"};
constexpr size_t kKeptAttributeCount = sizeof kKeptAttributes / sizeof *kKeptAttributes;
constexpr size_t kAttributeRoom = 4096;

struct AttributeValue {
    ssize_t size = -1;  // -1: the file has none
    char bytes[kAttributeRoom];
};

// What a made file had before it was given another's; nothing until giveKept has read it.
struct MadeAttributes {
    bool recorded = false;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    AttributeValue values[kKeptAttributeCount];
};

// Gives file `to` what file `from` has (its inode `fromSt`), first keeping in `before` what `to`
// had. 0, or the errno of the first that could not be given; what was given by then stays until
// takeBackKept.
int giveKept(int to, int from, const struct stat& fromSt, MadeAttributes& before);

// Whether the run's user may give a file the owner and group of `st`: root may give any, another
// user only itself and a group it is in. For a run that only looks, which gives nothing.
bool mayGiveOwner(const struct stat& st);

// Puts back what giveKept kept, if it kept anything, the mode first, so that no moment gives more
// than either had.
void takeBackKept(int fd, const MadeAttributes& before);

}  // namespace zentor
