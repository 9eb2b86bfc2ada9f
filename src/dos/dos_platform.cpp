// The DOS services through INT 21h. A .COM program has CS, DS, ES and SS on one segment, so a
// near pointer is an offset that DOS reads through DS (and ES for the rename's new name).
#include "dos/dos_platform.h"

#include "platform/critical_answer.h"
#include "platform/portability.h"

extern "C" {
// Written by the INT 24h handler; kNoCritical while no device-level failure is pending, and the
// extended error taken while it was (0 where DOS has none).
volatile uint8_t zentorCriticalCode = zentor::dos::kNoCritical;
volatile uint16_t zentorCriticalExtended = 0;
void zentorInterruptKey();
void zentorCriticalError();
uint8_t zentorCriticalAnswer(uint8_t ah, uint8_t code);
}

namespace zentor {
namespace {

// The registers of an INT 21h, in and out, in one place: a service sets those its function reads,
// and the others' values do not matter to it.
struct Registers {
    uint16_t ax;
    uint16_t bx;
    uint16_t cx;
    uint16_t dx;
    uint16_t si;
    uint16_t di;
    uint8_t carry;
};
Registers regs;

// The version, read once at the take-over, decides what the INT 24h handler may answer.
bool dos30;
bool dos31;
uint8_t retries;

// One INT 21h. BP, DS and ES are kept, since a few functions (59h, 35h) change them; the carry
// is stored only once they are back, since the compiler may address it through BP.
[[gnu::noinline]] uint16_t call21(uint16_t ax) {
    regs.ax = ax;
    __asm__ volatile(
        "pushw %%bp\n\t"
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "int $0x21\n\t"
        "popw %%es\n\t"
        "popw %%ds\n\t"
        "popw %%bp\n\t"
        "setc %[carry]"
        : "+a"(regs.ax), "+b"(regs.bx), "+c"(regs.cx), "+d"(regs.dx), "+S"(regs.si), "+D"(regs.di),
          [carry] "=qm"(regs.carry)
        :
        : "memory", "cc");
    return regs.ax;
}

uint16_t near(const void* pointer) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer)); }

// A service that can fail: the carry and AX, and the device-level failure that INT 24h recorded
// while it ran.
[[gnu::noinline]] DosAnswer fileService(uint16_t ax) {
    zentorCriticalCode = dos::kNoCritical;
    retries = 0;
    call21(ax);
    DosAnswer answer;
    if (regs.carry) answer.error = static_cast<dos::Error>(regs.ax);
    else answer.value = regs.ax;
    answer.critical = static_cast<dos::Critical>(zentorCriticalCode);
    return answer;
}

constexpr uint8_t kInterruptKeyVector = 0x23;
constexpr uint8_t kCriticalErrorVector = 0x24;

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

// The environment's segment is in the program segment prefix. Only the NO87 entry is copied into
// the program's segment, from wherever it stands in the block, as much of it as the copy holds.
constexpr uint16_t kEnvironmentSegmentAt = 0x2C;
constexpr uint16_t kEnvironmentLimit = 0x8000;  // DOS keeps an environment within 32 KiB
constexpr char kNo87[] = "NO87=";
char environmentCopy[256];

uint8_t farByte(uint16_t segment, uint16_t offset) {
    uint8_t byte;
    __asm__ volatile("mov %1, %%fs\n\tmovb %%fs:(%2), %0" : "=q"(byte) : "r"(segment), "b"(offset));
    return byte;
}

void copyNo87() {
    uint16_t segment = *reinterpret_cast<volatile uint16_t*>(kEnvironmentSegmentAt);
    if (!segment) return;  // a program started without an environment
    for (uint16_t entry = 0; entry < kEnvironmentLimit && farByte(segment, entry);) {
        uint16_t at = entry;
        uint16_t matched = 0;
        while (matched < sizeof kNo87 - 1 && farByte(segment, at) == static_cast<uint8_t>(kNo87[matched])) ++at, ++matched;
        if (matched == sizeof kNo87 - 1) {
            for (uint16_t n = 0; n < sizeof environmentCopy - 2; ++n)
                if (!(environmentCopy[n] = static_cast<char>(farByte(segment, static_cast<uint16_t>(entry + n))))) break;
            return;
        }
        while (at < kEnvironmentLimit && farByte(segment, at)) ++at;
        entry = static_cast<uint16_t>(at + 1);
    }
}

}  // namespace

// Called by the INT 24h handler, on the program's own stack and segments: notes the code and the
// extended error (which function 59h gives correctly only here), and gives the answer to DOS.
extern "C" uint8_t zentorCriticalAnswer(uint8_t ah, uint8_t code) {
    zentorCriticalCode = code;
    regs.bx = 0;
    zentorCriticalExtended = dos30 ? call21(0x5900) : 0;
    dos::CriticalAction action = dos::criticalAnswer(ah, dos31, retries);
    // A retry that works is no failure; one that fails comes back here.
    if (action == dos::kRetryIt) {
        ++retries;
        zentorCriticalCode = dos::kNoCritical;
    }
    return action;
}

ClockReading DosPlatform::readClock() {
    call21(0x2C00);
    return ClockReading{static_cast<uint8_t>(regs.cx >> 8), static_cast<uint8_t>(regs.cx),
                        static_cast<uint8_t>(regs.dx >> 8), static_cast<uint8_t>(regs.dx)};
}

uint8_t DosPlatform::currentDrive() { return static_cast<uint8_t>(call21(0x1900)); }

DosAnswer DosPlatform::freeSpace(uint8_t drive) {
    regs.dx = drive;
    return fileService(0x3600);
}

DosAnswer DosPlatform::currentDirectory(uint8_t drive, char (&directory)[64]) {
    regs.dx = drive;
    regs.si = near(directory);
    return fileService(0x4700);
}

DosAnswer DosPlatform::openHandle(const char* path, uint8_t access) {
    regs.dx = near(path);
    return fileService(static_cast<uint16_t>(0x3D00 | access));
}

DosAnswer DosPlatform::createHandle(const char* path, uint16_t attributes) {
    regs.cx = attributes;
    regs.dx = near(path);
    return fileService(0x3C00);
}

DosAnswer DosPlatform::readHandle(uint16_t handle, void* buffer, uint16_t count) {
    regs.bx = handle;
    regs.cx = count;
    regs.dx = near(buffer);
    return fileService(0x3F00);
}

DosAnswer DosPlatform::writeHandle(uint16_t handle, const void* buffer, uint16_t count) {
    regs.bx = handle;
    regs.cx = count;
    regs.dx = near(buffer);
    return fileService(0x4000);
}

DosAnswer DosPlatform::closeHandle(uint16_t handle) {
    regs.bx = handle;
    return fileService(0x3E00);
}

void DosPlatform::setTransferArea(FindData* area) {
    regs.dx = near(area);
    call21(0x1A00);
}

DosAnswer DosPlatform::findFirst(const char* pattern, uint16_t attributes) {
    regs.cx = attributes;
    regs.dx = near(pattern);
    return fileService(0x4E00);
}

DosAnswer DosPlatform::findNext() { return fileService(0x4F00); }

DosAnswer DosPlatform::deleteEntry(const char* path) {
    regs.dx = near(path);
    return fileService(0x4100);
}

DosAnswer DosPlatform::renameEntry(const char* from, const char* to) {
    regs.dx = near(from);
    regs.di = near(to);
    return fileService(0x5600);
}

DosAnswer DosPlatform::deviceInformation(uint16_t handle) {
    regs.bx = handle;
    DosAnswer answer = fileService(0x4400);
    if (!answer.error) answer.value = regs.dx;
    return answer;
}

// After a device-level failure, the extended error taken in the handler: asked afterwards, DOS
// says only "fail on INT 24h", and a sharing or lock violation would be lost.
dos::Error DosPlatform::extendedError() {
    if (zentorCriticalCode != dos::kNoCritical && zentorCriticalExtended) return static_cast<dos::Error>(zentorCriticalExtended);
    regs.bx = 0;
    return static_cast<dos::Error>(call21(0x5900));
}

void DosPlatform::resetDisk() { call21(0x0D00); }

void DosPlatform::consoleOutput(uint8_t character) {
    regs.dx = character;
    call21(0x0600);
}

uint8_t DosPlatform::flushKeyboard(uint8_t thenFunction) {
    return static_cast<uint8_t>(call21(static_cast<uint16_t>(0x0C00 | thenFunction)));
}

uint8_t DosPlatform::breakSetting() {
    call21(0x3300);
    return static_cast<uint8_t>(regs.dx);
}

void DosPlatform::setBreakSetting(uint8_t on) {
    regs.dx = on;
    call21(0x3301);
}

void DosPlatform::takeOverInterrupts() {
    savedInterruptKey_ = vector(kInterruptKeyVector);
    savedCriticalError_ = vector(kCriticalErrorVector);
    DosVersion running = version();
    dos30 = running.major >= 3;
    dos31 = running.major > 3 || (running.major == 3 && running.minor >= 10);
    setVector(kInterruptKeyVector, {near(reinterpret_cast<const void*>(&zentorInterruptKey)), loadSegment()});
    setVector(kCriticalErrorVector, {near(reinterpret_cast<const void*>(&zentorCriticalError)), loadSegment()});
    takenOver_ = true;
}

DosVersion DosPlatform::version() {
    uint16_t ax = call21(0x3000);
    return DosVersion{static_cast<uint8_t>(ax), static_cast<uint8_t>(ax >> 8)};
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
    if (carry) answer.error = static_cast<dos::Error>(ax);
    answer.value = bx;
    return answer;
}

const char* DosPlatform::environment() {
    if (!environmentCopied_) copyNo87();
    environmentCopied_ = true;
    return environmentCopy;
}

void DosPlatform::exitProgram(uint8_t status) {
    if (takenOver_) {
        setVector(kInterruptKeyVector, savedInterruptKey_);
        setVector(kCriticalErrorVector, savedCriticalError_);
    }
    call21(static_cast<uint16_t>(0x4C00 | status));
    for (;;) {
    }
}

}  // namespace zentor
