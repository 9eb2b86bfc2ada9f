// The platform of --check: every read passes through to the Linux adapter, and every write,
// creation, delete and rename is kept here in memory, so the real run sequence runs to its end
// and the directory is left as it was. The adapter is asked to lock only for sharing.
//
// What is kept is bounded whatever the files' sizes: a written file's bytes are kept while it
// is no larger than kListedMost, and the lines of the file the run rewrites are counted as the
// run reads and writes them, so that a file too large to list still tells how many of its lines
// the run would change.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "cli/changed_lines.h"
#include "cli/passing_platform.h"

namespace zentor {

// The most bytes that --check lists of either side of the rewrite as a diff.
constexpr size_t kListedMost = size_t{1} << 20;

class CheckPlatform final : public PassingPlatform {
public:
    // With `at`, the clock reads that time of day; without, the clock's, read once. The lines
    // that the run reads of `rewritten` are counted against those it writes to `swap`.
    CheckPlatform(Platform& next, const ClockReading* at, const char* rewritten, const char* swap);

    ClockReading readClock() override;
    DosAnswer openHandle(const char* path, uint8_t access) override;
    DosAnswer createHandle(const char* path, uint16_t attributes) override;
    DosAnswer readHandle(uint16_t handle, void* buffer, uint16_t count) override;
    DosAnswer writeHandle(uint16_t handle, const void* buffer, uint16_t count) override;
    DosAnswer closeHandle(uint16_t handle) override;
    DosAnswer deleteEntry(const char* path) override;
    DosAnswer renameEntry(const char* from, const char* to) override;
    void resetDisk() override {}
    // The standard handles are told as files: the check only answers, and a failure's report is
    // never followed by a wait for a key, on a terminal either.
    DosAnswer deviceInformation(uint16_t handle) override;
    // Ctrl-C keeps its default and ends the check, which changes nothing; a run ignores it.
    void takeOverInterrupts() override {}
    [[noreturn]] void exitProgram(uint8_t status) override;

    // From an allocation that failed on: nothing more is kept or counted, so that the run's end
    // asks for no memory.
    void stopKeeping() { keeping_ = false; }

    // A file the run would have left: its bytes while it is no larger than kListedMost.
    struct KeptFile {
        std::string bytes;
        bool listed = true;
    };
    // What the run would have left, by the DOS path the core gave.
    std::map<std::string, KeptFile> files;  // written here, under their final names
    KeptFile rewrittenAsRead;                 // the file rewritten, as the run read it
    ChangedLines changes;                     // of the file rewritten
    bool clockRead = false;
    ClockReading clock;

    // The adapter, for reading what is on disk.
    Platform& passing() { return next_; }

    // Called with the status as the run ends, before the exit.
    void (*atEnd)(CheckPlatform& check, uint8_t status) = nullptr;

private:
    // Handles of files kept here lie above every handle the adapter gives.
    static constexpr uint16_t kFirstKept = 0x8000;
    static constexpr uint16_t kNoHandle = 0;
    struct Kept {
        std::string path;
        size_t position = 0;
        uint16_t passed = 0;  // the adapter's handle of an existing file, closed with this one
        bool open = true;
    };
    Kept* keptFor(uint16_t handle);
    DosAnswer keep(const std::string& path, uint16_t passed);
    void keepBytes(KeptFile& file, size_t position, const void* buffer, uint16_t count);

    bool atGiven_;
    bool keeping_ = true;
    const char* rewritten_;
    const char* swap_;
    uint16_t rewrittenHandle_ = kNoHandle;  // the adapter's handle of the file rewritten, while open
    std::vector<Kept> kept_;
};

}  // namespace zentor
