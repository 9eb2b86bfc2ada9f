// The DOS adapter: the platform interface on the real DOS services, through INT 21h.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

namespace zentor {

class DosPlatform final : public Platform {
public:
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

    struct Vector {
        uint16_t offset;
        uint16_t segment;
    };

private:
    Vector savedInterruptKey_ = {};
    Vector savedCriticalError_ = {};
    bool takenOver_ = false;
    bool environmentCopied_ = false;
};

}  // namespace zentor
