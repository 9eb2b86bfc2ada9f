// The DOS file services on Linux: open, create, read, write, close, delete and rename. Names are
// looked up, checked and replaced by the held directory; this moves the bytes.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <errno.h>
#include <stdint.h>

#include <algorithm>
#include <stdlib.h>
#include <stddef.h>
#include <string.h>

#include "host/file_locks.h"
#include "host/linux_platform.h"

namespace zentor {
namespace {

constexpr uint32_t kWriteBehind = 256 * 1024;
constexpr off_t kFirstReservation = 64 * 1024;
// The first bytes of a file go straight to Linux: for a small file, as most settings are, the
// block, the reservation and its giving back would cost more than its few writes.
constexpr off_t kCollectFrom = 64 * 1024;
constexpr off_t kReserveStep = 1024 * 1024;
constexpr int kStandardHandles = 3;
constexpr off_t kBlockUnit = 512;  // the unit of st_blocks

}  // namespace

LinuxPlatform::OpenFile* LinuxPlatform::fileFor(uint16_t handle) {
    if (handle < kFirstHandle || handle >= kFirstHandle + kHandles) return nullptr;
    OpenFile& file = handles_[handle - kFirstHandle];
    return file.open ? &file : nullptr;
}

// The descriptor of a handle whose file (if any) the caller has looked up: the standard handles
// are the process's own, the rest this run's files.
int LinuxPlatform::descriptorOf(uint16_t handle, const OpenFile* file) {
    if (file) return file->fd;
    return handle < kStandardHandles ? handle : -1;
}

// A new handle for the descriptor (none yet for a file made at its first write); "too many open
// files" when all are taken, with the descriptor closed.
DosAnswer LinuxPlatform::handleFor(int fd, bool writing, const struct stat* st, const HostPath& path) {
    for (uint16_t slot = 0; slot < kHandles; ++slot) {
        OpenFile& file = handles_[slot];
        if (file.open) continue;
        file = OpenFile{};
        file.open = true;
        file.writing = writing;
        file.fd = fd;
        paths_[slot] = path;
        if (st) {
            file.device = st->st_dev;
            file.inode = st->st_ino;
        }
        DosAnswer answer;
        answer.value = static_cast<uint16_t>(kFirstHandle + slot);
        return answer;
    }
    if (fd >= 0) close(fd);
    return answers_.error(dos::kTooManyOpenFiles);
}

// A link, hard or symbolic, gives one file two names, which DOS never does: opened under both,
// one for writing, the writer would cut what the other reads.
bool LinuxPlatform::openHere(const struct stat& st, bool writing) const {
    for (const OpenFile& open : handles_)
        if (open.open && open.fd >= 0 && open.device == st.st_dev && open.inode == st.st_ino && (writing || open.writing))
            return true;
    return false;
}

DosAnswer LinuxPlatform::openHandle(const char* dosPath, uint8_t access) {
    beginService();
    if (HostFailure failed = directory_.claim()) return failure(failed);
    HostPath path;
    if (!hostPath(dosPath, path)) return answers_.error(dos::kPathNotFound);
    serviceIsAbout(path);
    struct stat st;
    if (access != dos::kReadAccess) {
        if (HostFailure failed = directory_.checkForWriting(path, st)) return failure(failed);
        if (HostFailure failed = directory_.finishInterrupted(path, st)) return failure(failed);
        if (openHere(st, true)) return answers_.sharingViolation();
        // The file this run made may be written again; any other is made anew at the first write.
        if (directory_.madeHere(st)) {
            int fd = directory_.reopenMade();
            if (fd < 0) return failure(errno, HostCall::OpenToWrite);
            return handleFor(fd, true, &st, path);
        }
        if (HostFailure failed = directory_.heldByAnother(path, st)) return failure(failed);
        return handleFor(-1, true, nullptr, path);
    }
    Parent parent;
    if (HostFailure failed = directory_.enter(path, parent)) return failure(failed);
    int fd = retried([&] { return openat(parent.fd, parent.name, kLookFlags); });
    if (fd < 0) return failure(errno, HostCall::Open);
    // Only a regular file is read: a FIFO would hold the run, a device give bytes for ever.
    if (fstat(fd, &st) != 0) {
        int error = errno;
        close(fd);
        return failure(error, HostCall::Open);
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return answers_.error(dos::kAccessDenied);
    }
    if (openHere(st, false) || lockShared(fd)) {
        close(fd);
        return answers_.sharingViolation();
    }
    if (HostFailure failed = directory_.noteRead(path, st, fd)) {
        close(fd);
        return failure(failed);
    }
    DosAnswer answer = handleFor(fd, false, &st, path);
    if (answer.failed()) return answer;
    seeLength(handles_[answer.value - kFirstHandle], st);
    return answer;
}

DosAnswer LinuxPlatform::createHandle(const char* dosPath, uint16_t attributes) {
    beginService();
    if (HostFailure failed = directory_.claim()) return failure(failed);
    HostPath path;
    if (!hostPath(dosPath, path)) return answers_.error(dos::kPathNotFound);
    serviceIsAbout(path);
    struct stat st;
    HostFailure found = directory_.checkForWriting(path, st);
    if (found && found.error != ENOENT) return failure(found);
    if (!found && openHere(st, true)) return answers_.sharingViolation();
    if (!found && !directory_.madeHere(st))
        if (HostFailure failed = directory_.heldByAnother(path, st)) return failure(failed);
    // A run that only looks makes nothing: it asks whether the file could be made, and its handle
    // has no file, like one opened for writing before its first write.
    if (onlyLooking_) {
        if (HostFailure failed = directory_.checkMayMake(path)) return failure(failed.error, HostCall::Create);
        return handleFor(-1, true, nullptr, path);
    }
    // Only the run's user may read a new file, since it is made to hold what the settings hold;
    // the settings' own mode is given to it when it takes their name.
    int fd = -1;
    if (HostFailure failed = directory_.make(path, (attributes & dos::kReadOnly) ? 0400 : 0600, fd))
        return failure(failed.error, HostCall::Create);
    if (fstat(fd, &st) != 0) {
        close(fd);
        return failure(errno, HostCall::Create);
    }
    return handleFor(fd, true, &st, path);
}

HostFailure LinuxPlatform::makeAtFirstWrite(OpenFile& file) {
    int fd = -1;
    if (HostFailure failed = directory_.make(paths_[&file - handles_], 0600, fd)) return failed;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int error = errno;
        close(fd);
        return {error, HostCall::Make};
    }
    file.fd = fd;
    file.device = st.st_dev;
    file.inode = st.st_ino;
    file.dirty = true;
    return {};
}

// Fewer blocks than the length needs mean holes, or data kept in some other form; either way the
// holes are looked for.
void LinuxPlatform::seeLength(OpenFile& file, const struct stat& st) {
    file.lengthSeen = st.st_size;
    file.mayHaveHoles = st.st_blocks * kBlockUnit < st.st_size;
}

// Where the next data lies from the file's position: the position itself, or past a hole, which
// may run to the end. A file system that cannot tell has no holes.
off_t LinuxPlatform::nextData(OpenFile& file) {
    off_t data = lseek(file.fd, file.position, SEEK_DATA);
    if (data < 0 && errno == ENXIO) data = lseek(file.fd, 0, SEEK_END);
    if (data < file.position) data = lseek(file.fd, file.position, SEEK_SET);
    return data;
}

// A read asks Linux for what the program asks for: the Linux program reads in large blocks. A
// hole reads as one NUL, which the reading of lines takes as it takes any run of NULs: dropped,
// yet a byte, that keeps an LF from the CR before it and makes a line at the end of the file.
DosAnswer LinuxPlatform::readHandle(uint16_t handle, void* buffer, uint16_t count) {
    DosAnswer answer;
    OpenFile* file = fileFor(handle);
    // A read is a service about its file, so that what the run raises of its own while it reads
    // (a line too long, an hour field that is no number) is about the file it read last.
    if (file) {
        beginService();
        serviceIsAbout(paths_[file - handles_]);
    }
    int fd = descriptorOf(handle, file);
    if (fd < 0) return failure(EBADF, HostCall::Read);
    bool reading = file && !file->writing && count;
    // A file that grew past the length seen may have grown by a hole.
    struct stat st;
    if (reading && !file->mayHaveHoles && file->position >= file->lengthSeen && fstat(fd, &st) == 0) seeLength(*file, st);
    if (reading && file->mayHaveHoles) {
        off_t data = nextData(*file);
        if (data > file->position) {
            file->position = data;
            static_cast<uint8_t*>(buffer)[0] = 0;
            answer.value = 1;
            return answer;
        }
    }
    ssize_t got = retried([&] { return read(fd, buffer, count); });
    if (got < 0) return failure(errno, HostCall::Read);
    if (reading) file->position += got;
    answer.value = static_cast<uint16_t>(got);
    return answer;
}

// The bytes are taken into the collected block only where the room for them is reserved on the
// disk and within the file size limit, which a reservation does not check; otherwise, and for
// good, the file is written directly, so the write that meets the disk's end is the same.
bool LinuxPlatform::mayCollect(OpenFile& file, uint16_t count) {
    if (file.direct) return false;
    if (sizeLimit_ < 0) {
        struct rlimit limit;
        sizeLimit_ = getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                         ? static_cast<off_t>(limit.rlim_cur)
                         : static_cast<off_t>(INT64_MAX);
    }
    off_t needed = file.end + file.behindCount + count;
    if (file.reserved < file.end) file.reserved = file.end;
    if (!file.behind) file.behind = static_cast<uint8_t*>(malloc(kWriteBehind));
    if (file.behind && needed <= sizeLimit_) {
        if (needed <= file.reserved) return true;
        // Steps that double from the first block up to 1 MiB: a small file reserves little, and
        // room reserved past the end, which is paid for (tmpfs allocates its pages) and given
        // back at the close, stays small; larger steps measured slower, none faster.
        off_t step = std::min(kReserveStep, std::max<off_t>(kFirstReservation, file.reserved));
        off_t upTo = std::min(sizeLimit_, std::max(needed, file.reserved + step));
        if (fallocate(file.fd, FALLOC_FL_KEEP_SIZE, file.reserved, upTo - file.reserved) == 0) {
            file.reserved = upTo;
            return true;
        }
    }
    file.direct = true;
    return false;
}

// Hands the collected block to Linux. The room was reserved, so a failure here is the disk's,
// and is told as a failure of the data to reach it, at the call that writes it out.
HostFailure LinuxPlatform::writeBehind(OpenFile& file) {
    uint32_t done = 0;
    while (done < file.behindCount) {
        ssize_t n = retried([&] { return write(file.fd, file.behind + done, file.behindCount - done); });
        if (n <= 0) {
            int error = n < 0 ? errno : EIO;
            // What did reach the file stays counted, so that no giving back of room cuts it off.
            file.end += done;
            file.behindCount = 0;
            return {error, HostCall::Commit};
        }
        done += static_cast<uint32_t>(n);
    }
    file.end += done;
    file.behindCount = 0;
    return {};
}

// Reserved room past the file's end, and any that a refused reservation took in part, given
// back, so the file takes the blocks its bytes take. Only room is lost when this fails.
void LinuxPlatform::giveBackRoom(OpenFile& file) {
    if (ftruncate(file.fd, file.end) == 0) file.reserved = file.end;
}

// The bytes go into the block begun, which has room for them.
void LinuxPlatform::collect(OpenFile& file, const void* buffer, uint16_t count) {
    memcpy(file.behind + file.behindCount, buffer, count);
    file.behindCount += count;
    file.dirty = true;
}

DosAnswer LinuxPlatform::writeHandle(uint16_t handle, const void* buffer, uint16_t count) {
    flushConsole();
    OpenFile* file = fileFor(handle);
    // Most writes go into a block begun, within the room reserved for it (never past the size
    // limit), as writeAnyway would take them, only with fewer tests.
    if (file && file->behind && file->writing && !file->direct && count && file->end >= kCollectFrom &&
        file->behindCount + count <= kWriteBehind && file->end + file->behindCount + count <= file->reserved) {
        collect(*file, buffer, count);
        // The answer, all of it taken, is made as one word: made a field at a time, the compiler
        // stores the fields and reads them back as one, a read the processor cannot take from the
        // stores still on their way, which stalls every write.
        static_assert(sizeof(DosAnswer) <= sizeof(uint64_t) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
                      "an answer is a little-endian word");
        static_assert(DosAnswer{}.error == dos::kNoError && DosAnswer{}.critical == dos::kNoCritical, "the defaults");
        const uint64_t taken = uint64_t{count} << 8 * offsetof(DosAnswer, value) |
                               uint64_t{dos::kNoCritical} << 8 * offsetof(DosAnswer, critical);
        DosAnswer answer;
        memcpy(static_cast<void*>(&answer), &taken, sizeof answer);
        return answer;
    }
    return writeAnyway(file, handle, buffer, count);
}

DosAnswer LinuxPlatform::writeAnyway(OpenFile* file, uint16_t handle, const void* buffer, uint16_t count) {
    DosAnswer answer;
    if (file) serviceFile_ = paths_[file - handles_];
    if (file && file->fd < 0 && onlyLooking_) {
        // Where a run would make the file, a run that only looks asks whether it could, and takes
        // the bytes as written.
        if (HostFailure failed = directory_.checkMayMake(paths_[file - handles_])) return failure(failed);
        answer.value = count;
        return answer;
    }
    if (file && file->fd < 0) {
        // A fresh file is empty: made, it is also cut.
        if (HostFailure failed = makeAtFirstWrite(*file)) return failure(failed);
        if (count == 0) return answer;
    }
    if (file && file->writing && count && file->end >= kCollectFrom) {
        bool wasDirect = file->direct;
        if (mayCollect(*file, count)) {
            if (file->behindCount + count > kWriteBehind)
                if (HostFailure failed = writeBehind(*file)) return failure(failed);
            collect(*file, buffer, count);
            answer.value = count;
            return answer;
        }
        if (HostFailure failed = writeBehind(*file)) return failure(failed);
        if (!wasDirect) giveBackRoom(*file);
    }
    // Everything collected goes before a cut.
    if (file && file->behindCount)
        if (HostFailure failed = writeBehind(*file)) return failure(failed);
    int fd = descriptorOf(handle, file);
    if (fd < 0) return failure(EBADF, HostCall::Write);
    if (count == 0) {
        // A write of nothing cuts the file at its position; devices and pipes have no length,
        // and an empty file has nothing to cut.
        struct stat st;
        if (fstat(fd, &st) != 0) return failure(errno, HostCall::Write);
        if (!S_ISREG(st.st_mode) || st.st_size == 0) return answer;
        off_t position = lseek(fd, 0, SEEK_CUR);
        if (position < 0 || ftruncate(fd, position) != 0) return failure(errno, HostCall::Write);
        if (file) {
            // The cut gave back any room reserved past it, too.
            file->dirty = true;
            file->end = position;
            file->reserved = std::min(file->reserved, position);
        }
        return answer;
    }
    const char* bytes = static_cast<const char*>(buffer);
    uint16_t written = 0;
    while (written < count) {
        ssize_t n = retried([&] { return write(fd, bytes + written, count - written); });
        if (n < 0) {
            // A full disk, a quota or the file size limit stores less than was given.
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;
            return failure(errno, HostCall::Write);
        }
        if (n == 0) break;
        written = static_cast<uint16_t>(written + n);
    }
    if (file) {
        if (written) file->dirty = true;
        file->end += written;
    }
    answer.value = written;
    return answer;
}

DosAnswer LinuxPlatform::closeHandle(uint16_t handle) {
    flushConsole();
    OpenFile* file = fileFor(handle);
    if (!file) {
        if (handle >= kStandardHandles || close(handle) != 0) return failure(EBADF, HostCall::Close);
        return DosAnswer{};
    }
    serviceFile_ = paths_[file - handles_];
    // As DOS writes a file's buffers and directory entry at its close, a file written through
    // the handle reaches the disk before the handle is given up. A file never written was never
    // made: what had its name stays as it was.
    // What was collected is written first, and room reserved past the end given back.
    int fd = file->fd;
    HostFailure behind = file->behindCount ? writeBehind(*file) : HostFailure{};
    if (!behind && file->reserved > file->end) giveBackRoom(*file);
    int commitError = file->dirty && fsync(fd) != 0 && errno != EINVAL ? errno : 0;
    free(file->behind);
    *file = OpenFile{};
    if (fd >= 0 && close(fd) != 0 && errno != EINTR && !behind) return failure(errno, HostCall::Close);
    if (behind) return failure(behind);
    if (commitError) return failure(commitError, HostCall::Commit);
    return DosAnswer{};
}

DosAnswer LinuxPlatform::deleteEntry(const char* dosPath) {
    beginService();
    if (HostFailure failed = directory_.claim()) return failure(failed);
    HostPath path;
    if (!hostPath(dosPath, path)) return answers_.error(dos::kPathNotFound);
    serviceIsAbout(path);
    if (HostFailure failed = onlyLooking_ ? directory_.checkForDelete(path) : directory_.holdForDelete(path))
        return failure(failed);
    return DosAnswer{};
}

// A run that only looks renames nothing: it asks whether the rename could keep what the file
// under the new name has.
DosAnswer LinuxPlatform::renameEntry(const char* dosFrom, const char* dosTo) {
    beginService();
    if (HostFailure failed = directory_.claim()) return failure(failed);
    HostPath from;
    HostPath to;
    if (!hostPath(dosFrom, from)) return answers_.error(dos::kPathNotFound);
    if (!hostPath(dosTo, to)) return answers_.error(dos::kNotSameDevice);
    // The file the rename would replace, which gives the new one its owner and mode: the one a
    // run that only looks checks.
    serviceIsAbout(to);
    if (HostFailure failed = onlyLooking_ ? directory_.checkMayGive(to) : directory_.rename(from, to)) return failure(failed);
    return DosAnswer{};
}

}  // namespace zentor
