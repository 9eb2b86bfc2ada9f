// The Linux host adapter: each DOS service the program uses, carried out with Linux calls and
// answered as DOS would answer, so that the core sees DOS codes only.
//
// Drive C: is the directory zentor was started in, and its current directory is the root; no
// other drive exists. Every name is reached through the held directory (held_directory.h).
#pragma once

#include <sys/stat.h>

#include <stdint.h>

#include "host/held_directory.h"
#include "host/host_calls.h"
#include "host/host_path.h"
#include "host/write_behind.h"
#include "platform/dos_answers.h"
#include "platform/platform.h"

namespace zentor {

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
    dos::Error extendedError() override;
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

    // For runs that change nothing: the directory is locked only for sharing, a delete is only
    // checked, and nothing is made or renamed.
    void onlyLook() {
        directory_.shareOnly();
        onlyLooking_ = true;
    }

    // The directory and its protocol, for tests that step into it.
    HeldDirectory& directory() { return directory_; }

    // The last failure of a Linux call that a service answered, and the file the service was
    // about (none: the directory itself), for --check to explain beside the run's report. A
    // service that names a file, and a read, starts with none, so that an answer made without a
    // Linux call (a lock another process holds when a file is opened), or a failure the run
    // raises of its own, leaves no older failure here.
    struct LastFailure {
        HostFailure failed;
        HostPath file;
    };
    const LastFailure& lastFailure() const { return lastFailure_; }

private:
    // The files this run has open, by DOS handle. A file opened for writing that already existed
    // is made anew at its first write: until then it has no descriptor.
    struct OpenFile {
        bool open = false;
        bool writing = false;
        bool dirty = false;  // written through this handle, so committed at its close
        int fd = -1;
        dev_t device = 0;
        ino_t inode = 0;
        // A file written is written behind (write_behind.h), which also counts its length.
        WriteBehind behind;
        // A file read skips the holes of a sparse file, which hold only NULs, dropped as they are
        // read: so a file costs what its data costs, whatever length it claims.
        off_t position = 0;   // the next byte to read
        off_t lengthSeen = 0;  // its length when it was last looked at
        bool mayHaveHoles = false;
    };
    // DOS gives a program's files the handles from 5 up; 0 to 2 are the standard handles.
    static constexpr uint16_t kFirstHandle = 5;
    static constexpr uint16_t kHandles = 255;
    struct Match {
        char name[13];
    };

    // The one place where errno values become DOS answers.
    DosAnswer failure(int error, HostCall during);
    DosAnswer failure(HostFailure failed) { return failure(failed.error, failed.during); }
    // A service about a file begins: no failure yet, and until its name is known, the directory.
    // Then the file, which an answer made without a Linux call is about too.
    void beginService() {
        lastFailure_ = LastFailure{};
        serviceFile_ = HostPath{};
    }
    void serviceIsAbout(const HostPath& file) {
        serviceFile_ = file;
        lastFailure_.file = file;
    }
    DosAnswer fillTransferArea();
    DosAnswer handleFor(int fd, bool writing, const struct stat* st, const HostPath& path);
    OpenFile* fileFor(uint16_t handle);
    static int descriptorOf(uint16_t handle, const OpenFile* file);
    bool openHere(const struct stat& st, bool writing) const;
    HostFailure makeAtFirstWrite(OpenFile& file);
    static void seeLength(OpenFile& file, const struct stat& st);
    static off_t nextData(OpenFile& file);
    // Every write but one the block begun takes (write_behind.h): the first write, which makes
    // the file, a write collected after a reservation or written directly, and a cut.
    DosAnswer writeOrCut(OpenFile* file, uint16_t handle, const void* buffer, uint16_t count);
    // Writes out what consoleOutput collected; called before every other service.
    void flushConsole() {
        if (consoleCount_) writeConsole();
    }
    void writeConsole();
    bool addMatch(const char* name);

    DosAnswers answers_;  // and the extended error of the last failure
    LastFailure lastFailure_ = {};
    HostPath serviceFile_ = {};  // the file of the service in progress, for lastFailure_
    HeldDirectory directory_;
    OpenFile handles_[kHandles];
    // The path of each handle's file, where a file opened for writing is made at its first write.
    // Each is set when its handle is given, so the table is left uninitialised: its pages, which
    // no run fills, are then never touched.
    HostPath paths_[kHandles];
    FindData* transferArea_ = nullptr;
    HostPath searchDirectory_ = {};
    Match* matches_ = nullptr;
    size_t matchCount_ = 0;
    size_t matchRoom_ = 0;
    size_t nextMatch_ = 0;
    char* environment_ = nullptr;
    off_t sizeLimit_ = -1;  // the file size limit, read at the first reservation; -1 until then
    bool onlyLooking_ = false;
    uint8_t breakFlag_ = 0;
    // Standard output, collected so that a report goes out in one write.
    uint8_t console_[256] = {};
    uint16_t consoleCount_ = 0;
};

}  // namespace zentor
