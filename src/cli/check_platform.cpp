// A file opened for writing or created is checked by the adapter as a run's would be, and the
// adapter, which makes nothing for a run that only looks, checks where the file would be made;
// the bytes are kept here.
#include "cli/check_platform.h"

#include <string.h>

#include <algorithm>

#include "cli/run_modes.h"

namespace zentor {

CheckPlatform::CheckPlatform(Platform& next, const ClockReading* at, const char* rewritten, const char* swap)
    : PassingPlatform(next), atGiven_(at != nullptr), rewritten_(rewritten), swap_(swap) {
    if (at) clock = *at;
}

ClockReading CheckPlatform::readClock() {
    if (!atGiven_ && !clockRead) clock = next_.readClock();
    clockRead = true;
    return clock;
}

CheckPlatform::Kept* CheckPlatform::keptFor(uint16_t handle) {
    if (handle < kFirstKept) return nullptr;
    size_t slot = handle - kFirstKept;
    return slot < kept_.size() && kept_[slot].open ? &kept_[slot] : nullptr;
}

DosAnswer CheckPlatform::keep(const std::string& path, uint16_t passed) {
    // Like the adapter's, a file opened for writing is a fresh, empty file from its first write.
    files[path] = KeptFile{};
    kept_.push_back(Kept{path, 0, passed});
    DosAnswer answer;
    answer.value = static_cast<uint16_t>(kFirstKept + kept_.size() - 1);
    return answer;
}

DosAnswer CheckPlatform::openHandle(const char* path, uint8_t access) {
    bool keptHere = files.count(path) != 0;
    if (access == dos::kReadAccess) {
        if (keptHere) return DosAnswer{0, dos::kAccessDenied, dos::kNoCritical};
        DosAnswer opened = next_.openHandle(path, access);
        if (!opened.failed() && strcmp(path, rewritten_) == 0) rewrittenHandle_ = opened.value;
        return opened;
    }
    if (keptHere) return keep(path, 0);
    DosAnswer opened = next_.openHandle(path, access);
    if (opened.failed()) return opened;
    return keep(path, opened.value);
}

// The adapter checks what a run's creation would check, and makes nothing.
DosAnswer CheckPlatform::createHandle(const char* path, uint16_t attributes) {
    DosAnswer created = next_.createHandle(path, attributes);
    if (created.failed()) return created;
    return keep(path, created.value);
}

DosAnswer CheckPlatform::readHandle(uint16_t handle, void* buffer, uint16_t count) {
    if (keptFor(handle)) return DosAnswer{0, dos::kAccessDenied, dos::kNoCritical};
    DosAnswer got = next_.readHandle(handle, buffer, count);
    if (handle == rewrittenHandle_ && !got.failed() && got.value && keeping_) {
        changes.read(static_cast<const uint8_t*>(buffer), got.value);
        keepBytes(rewrittenAsRead, rewrittenAsRead.bytes.size(), buffer, got.value);
    }
    return got;
}

DosAnswer CheckPlatform::writeHandle(uint16_t handle, const void* buffer, uint16_t count) {
    Kept* file = keptFor(handle);
    if (!file) return next_.writeHandle(handle, buffer, count);
    // The adapter, which writes nothing for a run that only looks, checks where the run would
    // make the file.
    if (file->passed) {
        DosAnswer checked = next_.writeHandle(file->passed, buffer, count);
        if (checked.failed()) return checked;
    }
    if (keeping_) {
        keepBytes(files[file->path], file->position, buffer, count);
        // The run makes the swap file once (a creation is closed and opened again before the
        // first write) and writes it from its start to its end, a line after another.
        if (file->path == swap_) changes.written(static_cast<const uint8_t*>(buffer), count);
    }
    file->position += count;
    DosAnswer answer;
    answer.value = count;
    return answer;
}

// The bytes of a file no larger than kListedMost; past that, only that it is larger.
void CheckPlatform::keepBytes(KeptFile& file, size_t position, const void* buffer, uint16_t count) {
    size_t end = position + count;
    if (!file.listed || end > kListedMost) {
        std::string().swap(file.bytes);
        file.listed = false;
        return;
    }
    // A write of nothing cuts the file at its position.
    if (count == 0) file.bytes.resize(position);
    // Room grows as a string's does, but never past the bound.
    if (file.bytes.capacity() < end) file.bytes.reserve(std::min(std::max(end, 2 * file.bytes.capacity()), kListedMost));
    if (file.bytes.size() < end) file.bytes.resize(end);
    file.bytes.replace(position, count, static_cast<const char*>(buffer), count);
}

DosAnswer CheckPlatform::closeHandle(uint16_t handle) {
    Kept* file = keptFor(handle);
    if (!file) {
        if (handle == rewrittenHandle_) rewrittenHandle_ = kNoHandle;
        return next_.closeHandle(handle);
    }
    file->open = false;
    return file->passed ? next_.closeHandle(file->passed) : DosAnswer{};
}

DosAnswer CheckPlatform::deviceInformation(uint16_t handle) {
    if (handle > kStandardOutput) return next_.deviceInformation(handle);
    DosAnswer answer;
    answer.value = dos::kFileOnDriveC;
    return answer;
}

DosAnswer CheckPlatform::deleteEntry(const char* path) {
    // The adapter checks what a run's delete would check, and deletes nothing.
    DosAnswer checked = next_.deleteEntry(path);
    if (checked.failed()) return checked;
    files.erase(path);
    return DosAnswer{};
}

DosAnswer CheckPlatform::renameEntry(const char* from, const char* to) {
    auto found = files.find(from);
    // The run renames only the file it wrote.
    if (found == files.end()) return DosAnswer{0, dos::kFileNotFound, dos::kNoCritical};
    // The adapter checks what a run's rename would need (that the new file can keep what the old
    // one has), and renames nothing.
    DosAnswer checked = next_.renameEntry(from, to);
    if (checked.failed()) return checked;
    KeptFile kept = std::move(found->second);
    files.erase(found);
    files[to] = std::move(kept);
    return DosAnswer{};
}

void CheckPlatform::exitProgram(uint8_t status) {
    if (atEnd) atEnd(*this, status);
    next_.exitProgram(status);
    __builtin_unreachable();
}

}  // namespace zentor
