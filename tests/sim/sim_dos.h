// The simulated DOS: the platform interface over in-memory drives, a settable clock, a recording
// console, scripted keys and injected faults. Tests build a fresh one for every case.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dos_answers.h"
#include "platform/platform.h"
#include "sim/sim_drive.h"
#include "sim/sim_faults.h"

namespace zentor::sim {

// How the simulated exit leaves the code that called it.
struct SimExit {
    uint8_t status;
};

struct SimCall {
    SimOp op;
    std::string path;  // the path or pattern a file service was given
    uint16_t handle = 0;  // for the keyboard: how many bytes the console held then
    uint16_t count = 0;   // bytes asked for, for reads and writes; the keyboard function after a flush
    size_t openFiles = 0;  // the program's files open when the call was made
};

class SimDos final : public Platform {
public:
    SimDos();

    // The world the program runs in.
    std::map<char, SimDrive> drives;
    char currentDriveLetter = 'C';
    ClockReading clock;
    DosVersion dosVersion{5, 0};
    // What the program's INT 24h handler answered, each device-level failure in turn, how many
    // retries it asked for, and whether an abort ended the program.
    std::vector<dos::CriticalAction> criticalActions;
    int criticalRetries = 0;
    bool aborted = false;
    size_t handleLimit = 20;  // handles 0 to 4 are the standard devices
    uint16_t inputDeviceInfo = dos::kIsDevice | dos::kConsoleInput;
    uint16_t outputDeviceInfo = dos::kIsDevice | dos::kConsoleOutput;
    // Standard output redirected to a file on drive C:, as a run from a scheduler has it: no prompt.
    void redirectOutput() { outputDeviceInfo = dos::kFileOnDriveC; }
    uint8_t breakFlag = 1;
    uint16_t memoryAvailable = 0x8000;  // paragraphs the program's block may grow to
    std::deque<uint8_t> typedAhead;     // keys already in the buffer
    std::deque<uint8_t> keysToCome;     // keys typed while the program waits
    FaultPlan faults;

    // What the program did.
    std::string console;
    std::vector<SimCall> calls;
    std::vector<uint8_t> breakSettings;
    int keyWaits = 0;
    bool interruptsTakenOver = false;
    std::optional<uint8_t> exitStatus;

    // Setting up files, and looking at them afterwards.
    SimDrive& addDrive(char letter);
    void putFile(const std::string& path, const std::string& bytes, uint8_t attributes = dos::kNormal);
    void makeDirectory(const std::string& path);
    std::optional<std::string> fileBytes(const std::string& path) const;
    // Another process holds the file open, so the program's own access to it is a sharing violation.
    void holdElsewhere(const std::string& path);
    void setEnvironment(const std::vector<std::string>& variables);
    size_t openHandles() const;
    size_t callCount(SimOp op) const;

    // The platform interface.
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

private:
    struct OpenFile {
        SimEntry* file = nullptr;  // none for the standard devices
        char drive = 'C';
        std::string path;
        uint32_t position = 0;
        uint8_t access = dos::kReadAccess;
    };
    struct Search {
        std::string directory;
        std::vector<std::string> names;
        size_t next = 0;
    };

    SimCall& record(SimOp op, std::string path = {}, uint16_t handle = 0, uint16_t count = 0);
    std::optional<DosAnswer> injected(SimOp op);
    DosAnswer injectedAnswer(const SimFault& fault, SimOp op);
    SimDrive* driveFor(const SimPath& path);
    SimEntry* directoryFor(const SimPath& path);
    bool isOpen(const std::string& path) const;
    bool heldElsewhere(const std::string& path) const;
    std::optional<DosAnswer> driveProblem(const SimPath& path, bool writing);
    std::optional<uint16_t> newHandle();
    DosAnswer fillTransferArea();

    std::vector<std::optional<OpenFile>> handles_;
    std::set<std::string> held_;
    std::string environment_;
    FindData* transferArea_ = nullptr;
    std::optional<Search> search_;
    DosAnswers answers_;  // and the extended error of the last failure
};

}  // namespace zentor::sim
