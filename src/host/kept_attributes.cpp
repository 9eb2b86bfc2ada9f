// The settings' attributes given to the file that replaces them, and taken back from it.
#include "host/kept_attributes.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <errno.h>
#include <stdlib.h>

namespace zentor {
namespace {

constexpr mode_t kPermissionBits = 0777;

bool noAttribute(int error) { return error == ENODATA || error == EOPNOTSUPP; }

int readAttribute(int fd, const char* name, AttributeValue& value) {
    value.size = fgetxattr(fd, name, value.bytes, sizeof value.bytes);
    if (value.size >= 0) return 0;
    int error = errno;
    value.size = -1;
    return noAttribute(error) ? 0 : error;
}

int writeAttribute(int fd, const char* name, const AttributeValue& value) {
    if (value.size >= 0) return fsetxattr(fd, name, value.bytes, static_cast<size_t>(value.size), 0) == 0 ? 0 : errno;
    return fremovexattr(fd, name) == 0 || noAttribute(errno) ? 0 : errno;
}

}  // namespace

// The owner and group first: they are what the run's user is most often refused (giving the
// owner takes root, giving the group being one of it), and refused, they leave the file the run's
// alone. The mode last, since a change of owner may clear bits and an ACL sets the group's.
int giveKept(int to, int from, const struct stat& fromSt, MadeAttributes& before) {
    before.recorded = false;
    struct stat st;
    if (fstat(to, &st) != 0) return errno;
    before.owner = st.st_uid;
    before.group = st.st_gid;
    before.mode = st.st_mode & kPermissionBits;
    for (size_t i = 0; i < kKeptAttributeCount; ++i)
        if (int error = readAttribute(to, kKeptAttributes[i], before.values[i])) return error;
    before.recorded = true;
    if (fchown(to, fromSt.st_uid, fromSt.st_gid) != 0) return errno;
    for (const char* name : kKeptAttributes) {
        AttributeValue value;
        if (int error = readAttribute(from, name, value)) return error;
        if (int error = writeAttribute(to, name, value)) return error;
    }
    return fchmod(to, fromSt.st_mode & kPermissionBits) == 0 ? 0 : errno;
}

bool mayGiveOwner(const struct stat& st) {
    if (geteuid() == 0) return true;
    if (st.st_uid != geteuid()) return false;
    if (st.st_gid == getegid()) return true;
    int count = getgroups(0, nullptr);
    gid_t* groups = count > 0 ? static_cast<gid_t*>(malloc(sizeof(gid_t) * static_cast<size_t>(count))) : nullptr;
    count = groups ? getgroups(count, groups) : 0;
    bool member = false;
    for (int i = 0; i < count; ++i) member = member || groups[i] == st.st_gid;
    free(groups);
    return member;
}

// Each step is tried whatever the one before gave: on the run's own file, nothing refuses them.
void takeBackKept(int fd, const MadeAttributes& before) {
    if (!before.recorded) return;
    int ignored = fchmod(fd, before.mode);
    for (size_t i = 0; i < kKeptAttributeCount; ++i) ignored |= writeAttribute(fd, kKeptAttributes[i], before.values[i]);
    ignored |= fchown(fd, before.owner, before.group);
    ignored |= fchmod(fd, before.mode);
    (void)ignored;
}

}  // namespace zentor
