// The replace's record as a user attribute of the file the run made: its fields as text.
#include "host/replace_record.h"

#include <sys/xattr.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "host/host_calls.h"
#include "platform/dos_names.h"

namespace zentor {
namespace {

constexpr char kRecordAttribute[] = "user.zentor.replaces";
constexpr size_t kRecordRoom = 128;
constexpr char kMadeMark[] = "made";

}  // namespace

ReplaceRecord recordOf(const char* swapName, const struct stat& st) {
    ReplaceRecord record{};
    snprintf(record.swapName, sizeof record.swapName, "%s", swapName);
    record.device = st.st_dev;
    record.inode = st.st_ino;
    record.size = st.st_size;
    record.modified = st.st_mtim;
    return record;
}

// The change time is not compared: the exchange that took the file out of its place changed it.
bool recordNames(const ReplaceRecord& record, const struct stat& st) {
    struct stat recorded {};
    recorded.st_dev = record.device;
    recorded.st_ino = record.inode;
    recorded.st_size = record.size;
    recorded.st_mtim = record.modified;
    return unchanged(recorded, st, true);
}

void markMade(int fd) { fsetxattr(fd, kRecordAttribute, kMadeMark, sizeof kMadeMark - 1, 0); }

bool madeByARun(int fd) { return fgetxattr(fd, kRecordAttribute, nullptr, 0) >= 0; }

int leaveRecord(int fd, const ReplaceRecord& record) {
    char text[kRecordRoom];
    int length = snprintf(text, sizeof text, "%s %llu %llu %lld %lld %ld", record.swapName,
                          static_cast<unsigned long long>(record.device), static_cast<unsigned long long>(record.inode),
                          static_cast<long long>(record.size), static_cast<long long>(record.modified.tv_sec),
                          static_cast<long>(record.modified.tv_nsec));
    return fsetxattr(fd, kRecordAttribute, text, static_cast<size_t>(length), 0) == 0 ? 0 : errno;
}

bool readRecord(int fd, ReplaceRecord& record) {
    char text[kRecordRoom];
    ssize_t size = fgetxattr(fd, kRecordAttribute, text, sizeof text - 1);
    if (size <= 0) return false;
    text[size] = '\0';
    unsigned long long device;
    unsigned long long inode;
    long long length;
    long long seconds;
    long nanoseconds;
    char name[kSwapNameSize];
    // What another may have written there is no record unless it reads as one, with a DOS name.
    if (sscanf(text, "%12s %llu %llu %lld %lld %ld", name, &device, &inode, &length, &seconds, &nanoseconds) != 6 ||
        !isDosName(name))
        return false;
    memcpy(record.swapName, name, sizeof name);
    record.device = static_cast<dev_t>(device);
    record.inode = static_cast<ino_t>(inode);
    record.size = static_cast<off_t>(length);
    record.modified = {static_cast<time_t>(seconds), nanoseconds};
    return true;
}

void clearRecord(int fd) { fremovexattr(fd, kRecordAttribute); }

}  // namespace zentor
