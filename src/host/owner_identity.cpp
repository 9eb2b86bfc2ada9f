// Root's run in another user's directory becomes that user before it touches a file there, and a
// run that stays itself keeps no capability it could use on a directory that is not its own.
#include "host/owner_identity.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <stdlib.h>

namespace zentor {
namespace {

constexpr uid_t kRoot = 0;
constexpr size_t kFirstAccountBuffer = 16 * 1024;
constexpr size_t kLargestAccountBuffer = 1024 * 1024;
constexpr int kCapabilityWords = 2;  // the 64 capabilities of version 3, 32 a word

HostFailure refused(int error) { return {error ? error : EPERM, HostCall::ActAsOwner}; }

// The owner's account looked up, its supplementary groups taken and its group given. A buffer
// too small for the entry is made larger.
int takeAccountGroups(uid_t owner, gid_t& group) {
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

// Gives up every capability; true when none is left in any set. A run that is not root may still
// have been given some (a file capability, an ambient set), and a change of user keeps them where
// the process was told to (its securebits).
bool giveUpCapabilities() {
    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets[kCapabilityWords] = {};
    if (syscall(SYS_capset, &header, sets) != 0 || syscall(SYS_capget, &header, sets) != 0) return false;
    for (const __user_cap_data_struct& set : sets)
        if (set.effective || set.permitted || set.inheritable) return false;
    return true;
}

}  // namespace

HostFailure actAsOwnerOf(int directory) {
    if (geteuid() != kRoot) return giveUpCapabilities() ? HostFailure{} : refused(EPERM);
    struct stat st;
    if (fstat(directory, &st) != 0) return {errno, HostCall::Open};
    // Others who may write in the directory control its names as its owner does: anyone, or the
    // members of root's group.
    if (st.st_mode & S_IWOTH || (st.st_uid == kRoot && st.st_mode & S_IWGRP)) return refused(EPERM);
    if (st.st_uid == kRoot) return {};
    gid_t group = 0;
    if (int error = takeAccountGroups(st.st_uid, group)) return refused(error);
    // With no securebits, the change of user clears every capability; they cannot be cleared
    // where they are locked.
    if (prctl(PR_GET_SECUREBITS) != 0 && prctl(PR_SET_SECUREBITS, 0) != 0) return refused(errno);
    // The group before the user, which then can no longer change it.
    if (setresgid(group, group, group) != 0 || setresuid(st.st_uid, st.st_uid, st.st_uid) != 0) return refused(errno);
    if (!becameOnly(st.st_uid, group) || !giveUpCapabilities()) return refused(EPERM);
    // The owner may signal the run now, but not trace it or reach its descriptors, which were
    // opened as root (standard output may be root's log).
    prctl(PR_SET_DUMPABLE, 0);
    if (faccessat(directory, ".", R_OK | X_OK, AT_EACCESS) != 0) return {errno, HostCall::Open};
    return {};
}

}  // namespace zentor
