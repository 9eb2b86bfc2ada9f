// A platform that passes every service on to another: the base of the Linux program's ways of
// running the core without a real run's effects, each of which takes over a few services.
#pragma once

#include "platform/platform.h"

namespace zentor {

class PassingPlatform : public Platform {
public:
    explicit PassingPlatform(Platform& next) : next_(next) {}

    ClockReading readClock() override { return next_.readClock(); }
    uint8_t currentDrive() override { return next_.currentDrive(); }
    DosAnswer freeSpace(uint8_t drive) override { return next_.freeSpace(drive); }
    DosAnswer currentDirectory(uint8_t drive, char (&directory)[64]) override {
        return next_.currentDirectory(drive, directory);
    }
    DosAnswer openHandle(const char* path, uint8_t access) override { return next_.openHandle(path, access); }
    DosAnswer createHandle(const char* path, uint16_t attributes) override { return next_.createHandle(path, attributes); }
    DosAnswer readHandle(uint16_t handle, void* buffer, uint16_t count) override {
        return next_.readHandle(handle, buffer, count);
    }
    DosAnswer writeHandle(uint16_t handle, const void* buffer, uint16_t count) override {
        return next_.writeHandle(handle, buffer, count);
    }
    DosAnswer closeHandle(uint16_t handle) override { return next_.closeHandle(handle); }
    void setTransferArea(FindData* area) override { next_.setTransferArea(area); }
    DosAnswer findFirst(const char* pattern, uint16_t attributes) override { return next_.findFirst(pattern, attributes); }
    DosAnswer findNext() override { return next_.findNext(); }
    DosAnswer deleteEntry(const char* path) override { return next_.deleteEntry(path); }
    DosAnswer renameEntry(const char* from, const char* to) override { return next_.renameEntry(from, to); }
    DosAnswer deviceInformation(uint16_t handle) override { return next_.deviceInformation(handle); }
    dos::Error extendedError() override { return next_.extendedError(); }
    void resetDisk() override { next_.resetDisk(); }
    void consoleOutput(uint8_t character) override { next_.consoleOutput(character); }
    uint8_t flushKeyboard(uint8_t thenFunction) override { return next_.flushKeyboard(thenFunction); }
    uint8_t breakSetting() override { return next_.breakSetting(); }
    void setBreakSetting(uint8_t on) override { next_.setBreakSetting(on); }
    void takeOverInterrupts() override { next_.takeOverInterrupts(); }
    DosVersion version() override { return next_.version(); }
    DosAnswer resizeMemory(uint16_t paragraphs) override { return next_.resizeMemory(paragraphs); }
    const char* environment() override { return next_.environment(); }
    [[noreturn]] void exitProgram(uint8_t status) override {
        next_.exitProgram(status);
        __builtin_unreachable();
    }

protected:
    ~PassingPlatform() = default;
    Platform& next_;
};

}  // namespace zentor
