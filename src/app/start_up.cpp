// Start-up: the system version, NO87, the interrupt key, memory, redirection and break checking.
#include "app/start_up.h"
#include "errors/errors.h"
#include "io/console_text.h"
#include "run/runtime.h"

namespace zentor {
namespace {

constexpr uint8_t kStdin = 0;
constexpr uint8_t kStdout = 1;
constexpr uint16_t kEchoPiece = 0x8000;

// Leaves at once: the break setting has not been touched yet.
[[noreturn]] void refuse(Runtime& rt, const char* text) {
    say(rt, text);
    rt.end.exitStatus = dos::kFailureStatus;
    exitTo(rt, rt.end.exitStatus);
}

// A non-blank NO87 is echoed, as the run-time of old did to confirm it would use no coprocessor.
void echoNo87(Runtime& rt) {
    const char* entry = rt.os->environment();
    while (*entry) {
        const char* c = entry;
        const char* name = "NO87=";
        while (*name && *c == *name) ++c, ++name;
        if (!*name) {
            while (*c == ' ') ++c;
            // Measured by a pointer and written in pieces: on a host a value can be longer than
            // a 16-bit count.
            const char* end = c;
            while (*end) ++end;
            if (end == c) return;
            while (c != end) {
                uint16_t piece = end - c > kEchoPiece ? kEchoPiece : static_cast<uint16_t>(end - c);
                rt.os->writeHandle(kStdout, c, piece);
                c += piece;
            }
            rt.os->writeHandle(kStdout, "\r\n", 2);
            return;
        }
        while (*entry) ++entry;
        ++entry;
    }
}

// The block is asked to grow to the whole address space, which must be refused for lack of
// memory, and then to the largest size the system offered, which must be granted.
void setUpMemory(Runtime& rt) {
    DosAnswer whole = rt.os->resizeMemory(dos::kWholeAddressSpace);
    if (whole.error != dos::kNotEnoughMemory) {
        bool arena = whole.error == dos::kNoError || whole.error == dos::kArenaTrashed;
        refuse(rt, errorText(arena ? kDosMemoryArenaError : kFarHeapCorrupt));
    }
    DosAnswer largest = rt.os->resizeMemory(whole.value);
    if (largest.error == dos::kNoError) return;
    bool arena = largest.error == dos::kNotEnoughMemory || largest.error == dos::kArenaTrashed;
    refuse(rt, errorText(arena ? kDosMemoryArenaError : kFarHeapCorrupt));
}

// Redirected: a file, or a device that is neither console input nor console output.
bool redirected(Runtime& rt, uint16_t handle) {
    DosAnswer info = rt.os->deviceInformation(handle);
    if (info.failed()) return true;
    if (!(info.value & dos::kIsDevice)) return true;
    return !(info.value & (dos::kConsoleInput | dos::kConsoleOutput));
}

}  // namespace

bool startUp(Runtime& rt) {
    rt.version = rt.os->version();
    if (rt.version.major < 2) return false;
    if (rt.version.major == 2 && rt.version.minor < 10) refuse(rt, "\r\nrun-time error R6004\r\n- DOS 2.10 or later required");
    echoNo87(rt);
    rt.os->takeOverInterrupts();
    setUpMemory(rt);
    rt.end.inputRedirected = redirected(rt, kStdin);
    rt.end.outputRedirected = redirected(rt, kStdout);
    rt.end.savedBreak = rt.os->breakSetting();
    rt.os->setBreakSetting(0);
    return true;
}

}  // namespace zentor
