// Root's run in another user's directory becomes that user before it touches a file there.
#include "host/owner_identity.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdlib.h>

namespace zentor {
namespace {

constexpr uid_t kRoot = 0;
constexpr size_t kFirstAccountBuffer = 16 * 1024;
constexpr size_t kLargestAccountBuffer = 1024 * 1024;

HostFailure refused(int error) { return {error ? error : EPERM, HostCall::ActAsOwner}; }

// The owner's account: its name and group. A buffer too small for the entry is made larger.
int takeAccount(uid_t owner, gid_t& group) {
    for (size_t size = kFirstAccountBuffer; size <= kLargestAccountBuffer; size *= 2) {
        char* buffer = static_cast<char*>(malloc(size));
        if (!buffer) return ENOMEM;
        struct passwd entry;
        struct passwd* found = nullptr;
        int error = getpwuid_r(owner, &entry, buffer, size, &found);
        if (error == ERANGE) {
            free(buffer);
            continue;
        }
        // Supplementary groups first, while the run may still set them.
        if (!error && found) {
            group = entry.pw_gid;
            error = initgroups(entry.pw_name, entry.pw_gid) == 0 ? 0 : errno;
        } else if (!error) {
            error = ENOENT;
        }
        free(buffer);
        return error;
    }
    return ERANGE;
}

bool becameOnly(uid_t user, gid_t group) {
    uid_t ruid, euid, suid;
    gid_t rgid, egid, sgid;
    return getresuid(&ruid, &euid, &suid) == 0 && getresgid(&rgid, &egid, &sgid) == 0 && ruid == user &&
           euid == user && suid == user && rgid == group && egid == group && sgid == group;
}

}  // namespace

HostFailure actAsOwnerOf(int directory) {
    if (geteuid() != kRoot) return {};
    struct stat st;
    if (fstat(directory, &st) != 0) return {errno, HostCall::Open};
    if (st.st_uid == kRoot) return st.st_mode & (S_IWGRP | S_IWOTH) ? refused(EPERM) : HostFailure{};
    gid_t group = 0;
    if (int error = takeAccount(st.st_uid, group)) return refused(error);
    // The group before the user, which then can no longer change it.
    if (setresgid(group, group, group) != 0 || setresuid(st.st_uid, st.st_uid, st.st_uid) != 0) return refused(errno);
    if (!becameOnly(st.st_uid, group)) return refused(EPERM);
    // The owner may signal the run now, but not trace it or reach its descriptors, which were
    // opened as root (standard output may be root's log).
    prctl(PR_SET_DUMPABLE, 0);
    if (faccessat(directory, ".", R_OK | X_OK, AT_EACCESS) != 0) return {errno, HostCall::Open};
    return {};
}

}  // namespace zentor
