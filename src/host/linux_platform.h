// The Linux host adapter: each DOS service the program uses, carried out with Linux calls and
// answered as DOS would answer, so that the core sees DOS codes only.
//
// Drive C: is the directory zentor was started in, and its current directory is the root; no
// other drive exists. Handles are file descriptors.
#pragma once

#include <sys/stat.h>

#include <signal.h>
#include <stdint.h>

#include "host/host_path.h"
#include "platform/platform.h"

namespace zentor {

// The Linux calls whose failures the adapter answers, for the errno values whose meaning
// depends on the call.
enum class HostCall : uint8_t { Any, Open, OpenToWrite, Create, Read, Write, Commit, Close, Search, Delete, Rename, Device };

// DOS's read-only attribute: no write permission for anyone, which holds even for root.
inline bool readOnly(const struct stat& st) {
    return !S_ISDIR(st.st_mode) && !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH));
}

// The signals that end a process unless it handles them: what a scheduler, a closed terminal or
// Ctrl-\ sends.
inline constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT};

class LinuxPlatform final : public Platform {
public:
    LinuxPlatform();

    ClockReading readClock() override;
    uint8_t currentDrive() override;
    DosAnswer freeSpace(uint8_t drive) override;
    DosAnswer currentDirectory(uint8_t drive, char (&directory)[64]) override;
    DosAnswer openHandle(const char* path, uint8_t access) override;
    DosAnswer createHandle(const char* path, uint16_t attributes) override;
    DosAnswer readHandle(uint16_t handle, void* buffer, uint16_t count) override;
    DosAnswer writeHandle(uint16_t handle, const void* buffer, uint16_t count) override;
    DosAnswer closeHandle(uint16_t handle) override;
    void setTransferArea(FindData* area) override;
    DosAnswer findFirst(const char* pattern, uint16_t attributes) override;
    DosAnswer findNext() override;
    DosAnswer deleteEntry(const char* path) override;
    DosAnswer renameEntry(const char* from, const char* to) override;
    DosAnswer deviceInformation(uint16_t handle) override;
    uint16_t extendedError() override;
    void resetDisk() override;
    void consoleOutput(uint8_t character) override;
    uint8_t flushKeyboard(uint8_t thenFunction) override;
    uint8_t breakSetting() override;
    void setBreakSetting(uint8_t on) override;
    void takeOverInterrupts() override;
    DosVersion version() override;
    DosAnswer resizeMemory(uint16_t paragraphs) override;
    const char* environment() override;
    [[noreturn]] void exitProgram(uint8_t status) override;

private:
    // The one place where errno values become DOS answers.
    DosAnswer failure(int error, HostCall during, const HostPath* path = nullptr);
    DosAnswer dosError(uint16_t error, uint16_t extended = 0);
    DosAnswer sharingViolation();
    DosAnswer deviceFailure(uint8_t critical);
    DosAnswer fillTransferArea();
    bool noteHandle(int fd, bool writing, const struct stat& st);
    bool openHere(const struct stat& st, bool writing) const;
    bool claimDrive();
    int commitDirectory(const HostPath& path);
    void markDirty(int fd);
    void noteRead(const HostPath& path, const struct stat& st);
    bool changedSinceRead(const HostPath& path, const struct stat& st) const;
    void holdEndingSignals(bool hold);
    DosAnswer renameHeld(const char* from, const char* to);

    // The files this run has open, by descriptor. A file read is read ahead in large blocks,
    // which the program takes 512 bytes at a time.
    struct OpenFile {
        bool open = false;
        bool writing = false;
        bool dirty = false;  // written through this handle, so committed at its close
        bool regular = false;  // an ordinary file, which has a length to cut and data to commit
        dev_t device = 0;
        ino_t inode = 0;
        uint8_t* ahead = nullptr;
        uint32_t aheadCount = 0;
        uint32_t aheadTaken = 0;
    };
    static constexpr int kHandles = 256;  // DOS never had this many; a descriptor above is refused
    struct Match {
        char name[13];
    };

    // A file as this run saw it under a path. The last file deleted is kept, for a file that
    // takes its name: so a replaced settings file keeps its permissions, and its owner and group
    // where the user may give them. The files read are kept as they were when this run last had
    // them open: a file that another program has saved since is not deleted, so that what it
    // saved is not lost to a rewrite of what was there before.
    struct SeenFile {
        bool known = false;
        HostPath path;
        struct stat st = {};
    };
    static constexpr int kReadFiles = 4;

    uint16_t lastExtended_ = 0;
    int driveLock_ = -1;  // the start directory, locked for the whole run
    SeenFile deleted_;
    SeenFile readFiles_[kReadFiles];
    OpenFile handles_[kHandles];
    FindData* transferArea_ = nullptr;
    HostPath searchDirectory_ = {};
    Match* matches_ = nullptr;
    size_t matchCount_ = 0;
    size_t matchRoom_ = 0;
    size_t nextMatch_ = 0;
    char* environment_ = nullptr;
    uint8_t breakFlag_ = 0;
    bool holdingSignals_ = false;
    sigset_t signalsBefore_ = {};

    bool addMatch(const char* name);
    void forget(int fd);
};

}  // namespace zentor
