// The DOS directory search on Linux: ordinary files with 8.3 names that match a pattern.
#include <dirent.h>
#include <unistd.h>
#include <sys/stat.h>

#include <errno.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>

#include "host/linux_platform.h"
#include "platform/dos_names.h"

namespace zentor {

void LinuxPlatform::setTransferArea(FindData* area) { transferArea_ = area; }

bool LinuxPlatform::addMatch(const char* name) {
    if (matchCount_ == matchRoom_) {
        size_t room = matchRoom_ ? 2 * matchRoom_ : 16;
        Match* grown = static_cast<Match*>(realloc(matches_, room * sizeof(Match)));
        if (!grown) return false;
        matches_ = grown;
        matchRoom_ = room;
    }
    snprintf(matches_[matchCount_++].name, sizeof(Match::name), "%s", name);
    return true;
}

DosAnswer LinuxPlatform::fillTransferArea() {
    while (nextMatch_ < matchCount_) {
        const char* name = matches_[nextMatch_++].name;
        // Everything in a directory but its subdirectories is a file to DOS; a link is looked at
        // as itself, never followed. A name gone since the search began is passed over.
        struct stat st;
        HostFailure looked = directory_.look(joined(searchDirectory_, name), st);
        if (looked && looked.error != ENOENT) return failure(looked);
        if (looked || S_ISDIR(st.st_mode)) continue;
        memset(transferArea_, 0, sizeof *transferArea_);
        transferArea_->attribute = readOnly(st) ? dos::kReadOnly : dos::kArchive;
        transferArea_->size = static_cast<uint32_t>(st.st_size);
        memcpy(transferArea_->name, name, sizeof transferArea_->name);
        return DosAnswer{};
    }
    return answers_.error(dos::kNoMoreFiles);
}

DosAnswer LinuxPlatform::findFirst(const char* dosPattern, uint16_t) {
    beginService();
    if (HostFailure failed = directory_.claim()) return failure(failed);
    HostPath path;
    if (!hostPath(dosPattern, path)) return answers_.error(dos::kPathNotFound);
    serviceIsAbout(path);
    searchDirectory_ = directoryOf(path);
    const char* pattern = lastComponent(path);
    matchCount_ = 0;
    nextMatch_ = 0;
    if (!transferArea_) return answers_.error(dos::kNoMoreFiles);
    if (!isDosPattern(pattern)) {
        // One name: looked up, not searched for (filling the transfer area looks at it).
        if (isDosName(pattern) && !addMatch(pattern)) return failure(ENOMEM, HostCall::Search);
        return fillTransferArea();
    }
    int listing = directory_.openForListing(searchDirectory_);
    DIR* directory = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!directory) {
        int error = errno == ENOENT ? ENOTDIR : errno;
        if (listing >= 0) close(listing);
        return failure(error, HostCall::Search);
    }
    bool complete = true;
    while (struct dirent* entry = readdir(directory))
        if (isDosName(entry->d_name) && matchesDosPattern(entry->d_name, pattern)) complete = complete && addMatch(entry->d_name);
    closedir(directory);
    if (!complete) return failure(ENOMEM, HostCall::Search);
    return fillTransferArea();
}

DosAnswer LinuxPlatform::findNext() { return fillTransferArea(); }

}  // namespace zentor
