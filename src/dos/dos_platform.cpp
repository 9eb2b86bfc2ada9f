// The DOS services through INT 21h. A .COM program has CS, DS, ES and SS on one segment, so a
// near pointer is an offset that DOS reads through DS (and ES for the rename's new name).
#include "dos/dos_platform.h"

#include "platform/portability.h"

extern "C" {
// Written by the INT 24h handler; kNoCritical while no device-level failure is pending.
volatile uint8_t zentorCriticalCode = zentor::dos::kNoCritical;
// What the handler tells DOS to do: 3 fails the call (DOS 3.1 and later), 0 ignores the failure.
uint8_t zentorCriticalAction = 0;
void zentorInterruptKey();
void zentorCriticalError();
}

namespace zentor {
namespace {

struct Registers {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    uint16_t dx = 0;
    uint16_t si = 0;
    uint16_t di = 0;
    bool carry = false;
};

// One INT 21h. BP, DS and ES are kept, since a few functions (59h, 35h) change them.
Registers int21(Registers r) {
    uint8_t carry;
    __asm__ volatile(
        "pushw %%bp\n\t"
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "int $0x21\n\t"
        "setc %[carry]\n\t"
        "popw %%es\n\t"
        "popw %%ds\n\t"
        "popw %%bp"
        : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di), [carry] "=qm"(carry)
        :
        : "memory", "cc");
    r.carry = carry != 0;
    return r;
}

uint16_t near(const void* pointer) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer)); }

constexpr uint8_t kInterruptKeyVector = 0x23;
constexpr uint8_t kCriticalErrorVector = 0x24;
constexpr uint8_t kFail = 3;
constexpr uint8_t kIgnore = 0;

// Function 35h answers in ES:BX.
DosPlatform::Vector vector(uint8_t number) {
    uint16_t ax = static_cast<uint16_t>(0x3500 | number);
    uint16_t offset;
    uint16_t segment;
    __asm__ volatile("pushw %%es\n\tint $0x21\n\tmov %%es, %2\n\tpopw %%es"
                     : "+a"(ax), "=b"(offset), "=r"(segment)
                     :
                     : "memory");
    return {offset, segment};
}

// Function 25h takes DS:DX.
void setVector(uint8_t number, DosPlatform::Vector to) {
    __asm__ volatile("pushw %%ds\n\tmov %[segment], %%ds\n\tint $0x21\n\tpopw %%ds"
                     :
                     : "a"(static_cast<uint16_t>(0x2500 | number)), "d"(to.offset), [segment] "r"(to.segment)
                     : "memory");
}

// A file service, with the device-level failure that INT 24h recorded while it ran.
DosAnswer fileService(Registers r) {
    zentorCriticalCode = dos::kNoCritical;
    Registers out = int21(r);
    DosAnswer answer;
    if (out.carry) answer.error = out.ax;
    else answer.value = out.ax;
    answer.critical = zentorCriticalCode;
    return answer;
}

// The environment's segment is in the program segment prefix; its strings are copied into the
// program's segment, as many as fit, still ended by an empty string.
constexpr uint16_t kEnvironmentSegmentAt = 0x2C;
char environmentCopy[1024];

uint8_t farByte(uint16_t segment, uint16_t offset) {
    uint8_t byte;
    __asm__ volatile("mov %1, %%fs\n\tmovb %%fs:(%2), %0" : "=q"(byte) : "r"(segment), "b"(offset));
    return byte;
}

void copyEnvironment() {
    uint16_t segment = *reinterpret_cast<volatile uint16_t*>(kEnvironmentSegmentAt);
    uint16_t at = 0;
    uint16_t lastEntryStart = 0;
    while (at + 2 < sizeof environmentCopy) {
        char c = static_cast<char>(farByte(segment, at));
        environmentCopy[at] = c;
        if (c == '\0') {
            if (at == lastEntryStart) return;  // the empty string that ends the block
            lastEntryStart = static_cast<uint16_t>(at + 1);
        }
        ++at;
    }
    // Cut at the last whole entry.
    environmentCopy[lastEntryStart] = '\0';
    environmentCopy[lastEntryStart + 1] = '\0';
}

}  // namespace

ClockReading DosPlatform::readClock() {
    Registers r = int21({.ax = 0x2C00});
    return ClockReading{static_cast<uint8_t>(r.cx >> 8), static_cast<uint8_t>(r.cx), static_cast<uint8_t>(r.dx >> 8),
                        static_cast<uint8_t>(r.dx)};
}

uint8_t DosPlatform::currentDrive() {
    return static_cast<uint8_t>(int21({.ax = 0x1900}).ax);
}

DosAnswer DosPlatform::freeSpace(uint8_t drive) {
    return fileService({.ax = 0x3600, .dx = drive});
}

DosAnswer DosPlatform::currentDirectory(uint8_t drive, char (&directory)[64]) {
    return fileService({.ax = 0x4700, .dx = drive, .si = near(directory)});
}

DosAnswer DosPlatform::openHandle(const char* path, uint8_t access) {
    return fileService({.ax = static_cast<uint16_t>(0x3D00 | access), .dx = near(path)});
}

DosAnswer DosPlatform::createHandle(const char* path, uint16_t attributes) {
    return fileService({.ax = 0x3C00, .cx = attributes, .dx = near(path)});
}

DosAnswer DosPlatform::readHandle(uint16_t handle, void* buffer, uint16_t count) {
    return fileService({.ax = 0x3F00, .bx = handle, .cx = count, .dx = near(buffer)});
}

DosAnswer DosPlatform::writeHandle(uint16_t handle, const void* buffer, uint16_t count) {
    return fileService({.ax = 0x4000, .bx = handle, .cx = count, .dx = near(buffer)});
}

DosAnswer DosPlatform::closeHandle(uint16_t handle) {
    return fileService({.ax = 0x3E00, .bx = handle});
}

void DosPlatform::setTransferArea(FindData* area) {
    int21({.ax = 0x1A00, .dx = near(area)});
}

DosAnswer DosPlatform::findFirst(const char* pattern, uint16_t attributes) {
    return fileService({.ax = 0x4E00, .cx = attributes, .dx = near(pattern)});
}

DosAnswer DosPlatform::findNext() {
    return fileService({.ax = 0x4F00});
}

DosAnswer DosPlatform::deleteEntry(const char* path) {
    return fileService({.ax = 0x4100, .dx = near(path)});
}

DosAnswer DosPlatform::renameEntry(const char* from, const char* to) {
    return fileService({.ax = 0x5600, .dx = near(from), .di = near(to)});
}

DosAnswer DosPlatform::deviceInformation(uint16_t handle) {
    Registers out = int21({.ax = 0x4400, .bx = handle});
    DosAnswer answer;
    if (out.carry) answer.error = out.ax;
    else answer.value = out.dx;
    return answer;
}

uint16_t DosPlatform::extendedError() {
    return int21({.ax = 0x5900, .bx = 0}).ax;
}

void DosPlatform::resetDisk() {
    int21({.ax = 0x0D00});
}

void DosPlatform::consoleOutput(uint8_t character) {
    int21({.ax = 0x0600, .dx = character});
}

uint8_t DosPlatform::flushKeyboard(uint8_t thenFunction) {
    return static_cast<uint8_t>(int21({.ax = static_cast<uint16_t>(0x0C00 | thenFunction)}).ax);
}

uint8_t DosPlatform::breakSetting() {
    return static_cast<uint8_t>(int21({.ax = 0x3300}).dx);
}

void DosPlatform::setBreakSetting(uint8_t on) {
    int21({.ax = 0x3301, .dx = on});
}

void DosPlatform::takeOverInterrupts() {
    savedInterruptKey_ = vector(kInterruptKeyVector);
    savedCriticalError_ = vector(kCriticalErrorVector);
    DosVersion running = version();
    zentorCriticalAction = (running.major > 3 || (running.major == 3 && running.minor >= 10)) ? kFail : kIgnore;
    setVector(kInterruptKeyVector, {near(reinterpret_cast<const void*>(&zentorInterruptKey)), loadSegment()});
    setVector(kCriticalErrorVector, {near(reinterpret_cast<const void*>(&zentorCriticalError)), loadSegment()});
    takenOver_ = true;
}

DosVersion DosPlatform::version() {
    Registers r = int21({.ax = 0x3000});
    return DosVersion{static_cast<uint8_t>(r.ax), static_cast<uint8_t>(r.ax >> 8)};
}

DosAnswer DosPlatform::resizeMemory(uint16_t paragraphs) {
    uint16_t ax = 0x4A00;
    uint16_t bx = paragraphs;
    uint8_t carry;
    __asm__ volatile("pushw %%es\n\tmov %[segment], %%es\n\tint $0x21\n\tsetc %[carry]\n\tpopw %%es"
                     : "+a"(ax), "+b"(bx), [carry] "=qm"(carry)
                     : [segment] "r"(loadSegment())
                     : "memory", "cc");
    DosAnswer answer;
    if (carry) answer.error = ax;
    answer.value = bx;
    return answer;
}

const char* DosPlatform::environment() {
    if (!environmentCopied_) copyEnvironment();
    environmentCopied_ = true;
    return environmentCopy;
}

void DosPlatform::exitProgram(uint8_t status) {
    if (takenOver_) {
        setVector(kInterruptKeyVector, savedInterruptKey_);
        setVector(kCriticalErrorVector, savedCriticalError_);
    }
    int21({.ax = static_cast<uint16_t>(0x4C00 | status)});
    for (;;) {
    }
}

}  // namespace zentor
