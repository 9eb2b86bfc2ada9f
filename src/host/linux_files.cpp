// The DOS file services on Linux: open, create, read, write, close, delete and rename. Names are
// looked up, checked and replaced by the held directory, and the writes of a large file collected
// by its write-behind (write_behind.h); this moves the bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <errno.h>
#include <stdint.h>

#include "host/file_locks.h"
#include "host/linux_platform.h"

namespace zentor {
namespace {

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

// A read asks Linux for as many bytes as the program asks for, which on Linux reads in blocks of
// 32 KiB. A hole reads as one NUL: the reading of lines drops it as it drops any NUL, yet as a byte
// it keeps a CR before the hole and an LF after it from ending one line together, and it makes a
// line at the end of the file, as the hole's NULs would.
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

DosAnswer LinuxPlatform::writeHandle(uint16_t handle, const void* buffer, uint16_t count) {
    flushConsole();
    OpenFile* file = fileFor(handle);
    // Most writes of a large file go into the block begun (write_behind.h) and need nothing more;
    // writeOrCut would take them the same way, after more tests. Only a file being written has a
    // block.
    if (file && fitsBlockBegun(file->behind, count)) {
        file->dirty = true;
        collect(file->behind, buffer, count);
        return allCollected(count);
    }
    return writeOrCut(file, handle, buffer, count);
}

DosAnswer LinuxPlatform::writeOrCut(OpenFile* file, uint16_t handle, const void* buffer, uint16_t count) {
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
        // Made, the file is empty, so a cut (a write of nothing) has nothing more to do.
        if (HostFailure failed = makeAtFirstWrite(*file)) return failure(failed);
        if (count == 0) return answer;
    }
    if (file && file->writing && pastFirstBytes(file->behind, count)) {
        bool collected = false;
        if (HostFailure failed = collectOrGiveUp(file->behind, file->fd, buffer, count, sizeLimit_, collected))
            return failure(failed);
        if (collected) {
            file->dirty = true;
            answer.value = count;
            return answer;
        }
    }
    // Everything collected goes before a cut.
    if (file && file->behind.collected)
        if (HostFailure failed = writeOutBlock(file->behind, file->fd)) return failure(failed);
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
            file->dirty = true;
            cutAt(file->behind, position);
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
        file->behind.end += written;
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
    HostFailure behind = finishWriting(file->behind, fd);
    int commitError = file->dirty && fsync(fd) != 0 && errno != EINVAL ? errno : 0;
    releaseBlock(file->behind);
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
    // The service is about the file the rename replaces, whose owner and mode the new file takes,
    // and which a run that only looks checks it could give them.
    serviceIsAbout(to);
    if (HostFailure failed = onlyLooking_ ? directory_.checkMayGive(to) : directory_.rename(from, to)) return failure(failed);
    return DosAnswer{};
}

}  // namespace zentor
