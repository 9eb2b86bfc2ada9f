// The attribute flags and the sticky bit, read through the descriptors of the file and its
// directory.
#include "host/removal_rules.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <errno.h>

namespace zentor {
namespace {

constexpr uid_t kRoot = 0;

// The flags under which no name of the file, or no name in the directory, may be removed.
bool flagsForbidRemoval(int fd) {
    int flags = 0;
    return ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL));
}

}  // namespace

int mayRemoveFrom(int directory, int fd, const struct stat& st) {
    struct stat parent;
    if (fstat(directory, &parent) != 0) return errno;
    uid_t user = geteuid();
    bool sticky = (parent.st_mode & S_ISVTX) && user != kRoot && st.st_uid != user && parent.st_uid != user;
    return sticky || flagsForbidRemoval(fd) || flagsForbidRemoval(directory) ? EPERM : 0;
}

}  // namespace zentor
