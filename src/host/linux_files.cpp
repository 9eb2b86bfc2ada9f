// The DOS file services on Linux: open, create, read, write, close, delete and rename.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/linux_platform.h"

namespace zentor {
namespace {

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

// DOS's read-only attribute: no write permission for anyone, which holds even for root.
bool readOnly(const struct stat& st) { return !S_ISDIR(st.st_mode) && !(st.st_mode & kAnyWrite); }

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// A delete or rename is only on the disk once the directory that records it is.
int commitDirectory(const std::string& path) {
    int fd = open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    close(fd);
    return error;
}

template <class Call>
auto retried(Call call) {
    decltype(call()) result;
    do result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

}  // namespace

bool hostPath(const char* dosPath, std::string& path) {
    if ((dosPath[0] != 'C' && dosPath[0] != 'c') || dosPath[1] != ':') return false;
    const char* rest = dosPath + 2;
    while (*rest == '\\' || *rest == '/') ++rest;
    path.clear();
    for (; *rest; ++rest) path += *rest == '\\' ? '/' : *rest;
    if (path.empty()) path.assign(1, '.');
    return true;
}

void LinuxPlatform::noteHandle(int fd, bool writing) {
    if (static_cast<size_t>(fd) >= writing_.size()) writing_.resize(static_cast<size_t>(fd) + 1);
    writing_[static_cast<size_t>(fd)] = writing;
}

DosAnswer LinuxPlatform::openHandle(const char* dosPath, uint8_t access) {
    std::string path;
    if (!hostPath(dosPath, path)) return dosError(dos::kPathNotFound);
    bool writing = access != dos::kReadAccess;
    int fd = retried([&] { return open(path.c_str(), (writing ? O_WRONLY : O_RDONLY) | O_CLOEXEC | O_NOCTTY); });
    if (fd < 0) return failure(errno, During::Open, path.c_str());
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (writing && readOnly(st))) {
        close(fd);
        return dosError(dos::kAccessDenied);
    }
    // The compatibility sharing mode across processes: readers share, a writer is alone.
    if (flock(fd, (writing ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        int error = errno;
        close(fd);
        return failure(error, During::Open);
    }
    noteHandle(fd, writing);
    DosAnswer answer;
    answer.value = static_cast<uint16_t>(fd);
    return answer;
}

DosAnswer LinuxPlatform::createHandle(const char* dosPath, uint16_t attributes) {
    std::string path;
    if (!hostPath(dosPath, path)) return dosError(dos::kPathNotFound);
    struct stat before;
    bool existed = stat(path.c_str(), &before) == 0;
    if (existed && (S_ISDIR(before.st_mode) || readOnly(before))) return dosError(dos::kAccessDenied);
    mode_t mode = (attributes & dos::kReadOnly) ? 0444 : 0666;
    int fd = retried([&] { return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, mode); });
    if (fd < 0) return failure(errno, During::Create, path.c_str());
    // Locked before it is emptied, so that a file another run is writing is never cut.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ftruncate(fd, 0) != 0) {
        int error = errno;
        close(fd);
        return failure(error, During::Create);
    }
    noteHandle(fd, true);
    DosAnswer answer;
    answer.value = static_cast<uint16_t>(fd);
    return answer;
}

DosAnswer LinuxPlatform::readHandle(uint16_t handle, void* buffer, uint16_t count) {
    ssize_t got = retried([&] { return read(handle, buffer, count); });
    if (got < 0) return failure(errno, During::Read);
    DosAnswer answer;
    answer.value = static_cast<uint16_t>(got);
    return answer;
}

DosAnswer LinuxPlatform::writeHandle(uint16_t handle, const void* buffer, uint16_t count) {
    DosAnswer answer;
    if (count == 0) {
        // A write of nothing cuts the file at its position; devices and pipes have no length.
        struct stat st;
        if (fstat(handle, &st) != 0) return failure(errno, During::Write);
        if (!S_ISREG(st.st_mode)) return answer;
        off_t position = lseek(handle, 0, SEEK_CUR);
        if (position < 0 || ftruncate(handle, position) != 0) return failure(errno, During::Write);
        return answer;
    }
    const char* bytes = static_cast<const char*>(buffer);
    uint16_t written = 0;
    while (written < count) {
        ssize_t n = retried([&] { return write(handle, bytes + written, count - written); });
        if (n < 0) {
            // A full disk, a quota or the file size limit stores less than was given.
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;
            return failure(errno, During::Write);
        }
        if (n == 0) break;
        written = static_cast<uint16_t>(written + n);
    }
    answer.value = written;
    return answer;
}

DosAnswer LinuxPlatform::closeHandle(uint16_t handle) {
    // As DOS writes a file's buffers and directory entry at its close, a written file reaches
    // the disk before its handle is given up.
    int commitError = 0;
    if (handle < writing_.size() && writing_[handle]) {
        writing_[handle] = false;
        struct stat st;
        if (fstat(handle, &st) == 0 && S_ISREG(st.st_mode) && fsync(handle) != 0 && errno != EINVAL)
            commitError = errno;
    }
    if (close(handle) != 0 && errno != EINTR) return failure(errno, During::Close);
    if (commitError) return failure(commitError, During::Commit);
    return DosAnswer{};
}

DosAnswer LinuxPlatform::deleteEntry(const char* dosPath) {
    std::string path;
    if (!hostPath(dosPath, path)) return dosError(dos::kPathNotFound);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return failure(errno, During::Delete, path.c_str());
    if (S_ISDIR(st.st_mode) || readOnly(st)) return dosError(dos::kAccessDenied);
    // A file that another process holds open is not deleted under it, as DOS would refuse.
    int held = -1;
    if (S_ISREG(st.st_mode)) {
        held = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (held >= 0 && flock(held, LOCK_EX | LOCK_NB) != 0) {
            int error = errno;
            close(held);
            return failure(error, During::Delete);
        }
    }
    int error = unlink(path.c_str()) == 0 ? 0 : errno;
    if (held >= 0) close(held);
    if (error) return failure(error, During::Delete, path.c_str());
    if (int commit = commitDirectory(path)) return failure(commit, During::Commit);
    return DosAnswer{};
}

DosAnswer LinuxPlatform::renameEntry(const char* dosFrom, const char* dosTo) {
    std::string from;
    std::string to;
    if (!hostPath(dosFrom, from)) return dosError(dos::kPathNotFound);
    if (!hostPath(dosTo, to)) return dosError(dos::kNotSameDevice);
    // DOS never replaces an existing file: it answers "access denied" instead.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        int error = errno;
        // Missing while the file itself is there: the new name's directory is missing.
        if (error == ENOENT && access(from.c_str(), F_OK) == 0) return dosError(dos::kPathNotFound);
        if (error != EINVAL && error != ENOSYS) return failure(error, During::Rename, from.c_str());
        // A file system without that flag: a second link, then the old name removed.
        if (link(from.c_str(), to.c_str()) != 0) return failure(errno, During::Rename, from.c_str());
        if (unlink(from.c_str()) != 0) return failure(errno, During::Rename, from.c_str());
    }
    if (int commit = commitDirectory(to)) return failure(commit, During::Commit);
    return DosAnswer{};
}

}  // namespace zentor
