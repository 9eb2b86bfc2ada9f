// The DOS directory search on Linux: ordinary files with 8.3 names that match a pattern.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "host/dos_names.h"
#include "host/linux_platform.h"

namespace zentor {
namespace {

// Everything in a directory but its subdirectories is a file to DOS; a pipe counts as one.
bool ordinaryFile(const std::string& path, struct stat& st) { return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode); }

std::string joined(const std::string& directory, const std::string& name) {
    return directory == "." ? name : directory + "/" + name;
}

}  // namespace

void LinuxPlatform::setTransferArea(FindData* area) { transferArea_ = area; }

DosAnswer LinuxPlatform::fillTransferArea() {
    while (nextMatch_ < matches_.size()) {
        const std::string& name = matches_[nextMatch_++];
        struct stat st;
        if (!ordinaryFile(joined(searchDirectory_, name), st)) continue;  // gone since the search began
        std::memset(transferArea_, 0, sizeof *transferArea_);
        transferArea_->attribute = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) ? dos::kArchive : dos::kReadOnly;
        transferArea_->size = static_cast<uint32_t>(st.st_size);
        std::memcpy(transferArea_->name, name.c_str(), name.size() + 1);
        return DosAnswer{};
    }
    return dosError(dos::kNoMoreFiles);
}

DosAnswer LinuxPlatform::findFirst(const char* dosPattern, uint16_t) {
    if (!claimDrive()) return sharingViolation();
    std::string path;
    if (!hostPath(dosPattern, path)) return dosError(dos::kPathNotFound);
    size_t slash = path.rfind('/');
    searchDirectory_ = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    matches_.clear();
    nextMatch_ = 0;
    if (!transferArea_) return dosError(dos::kNoMoreFiles);
    if (!isDosPattern(pattern.c_str())) {
        // One name: looked up, not searched for.
        struct stat st;
        if (isDosName(pattern.c_str()) && ordinaryFile(path, st)) matches_.push_back(pattern);
        return fillTransferArea();
    }
    DIR* directory = opendir(searchDirectory_.c_str());
    if (!directory) return failure(errno == ENOENT ? ENOTDIR : errno, HostCall::Search);
    while (struct dirent* entry = readdir(directory)) {
        if (isDosName(entry->d_name) && matchesDosPattern(entry->d_name, pattern.c_str()))
            matches_.push_back(entry->d_name);
    }
    closedir(directory);
    return fillTransferArea();
}

DosAnswer LinuxPlatform::findNext() { return fillTransferArea(); }

}  // namespace zentor
