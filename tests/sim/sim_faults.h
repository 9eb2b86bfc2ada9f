// Fault injection for the simulated DOS: which call fails, and how.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/critical_answer.h"
#include "platform/platform.h"

namespace zentor::sim {

// Every service of the platform interface, for the call trace and for choosing calls to fail.
enum class SimOp : uint8_t {
    ReadClock,
    CurrentDrive,
    FreeSpace,
    CurrentDirectory,
    Open,
    Create,
    Read,
    Write,
    Close,
    SetTransferArea,
    FindFirst,
    FindNext,
    Delete,
    Rename,
    DeviceInformation,
    ExtendedError,
    ResetDisk,
    ConsoleOutput,
    FlushKeyboard,
    BreakSetting,
    SetBreakSetting,
    TakeOverInterrupts,
    Version,
    ResizeMemory,
    Environment,
    ExitProgram,
};

using OpSet = uint32_t;
constexpr OpSet opBit(SimOp op) { return OpSet{1} << static_cast<unsigned>(op); }
OpSet opSet(std::initializer_list<SimOp> ops);
// The services that answer with a DosAnswer, and so can fail.
extern const OpSet kFailingOps;

// The nth call among `ops` fails: with a DOS error, with a device-level failure (INT 24h code;
// the call then fails with 53h), or, for a write, by storing only some of its bytes.
struct SimFault {
    OpSet ops = 0;
    uint32_t nth = 1;
    dos::Error error = dos::kNoError;
    dos::Error extended = dos::kNoError;  // what function 59h reports afterwards; 0 repeats the error
    dos::Critical critical = dos::kNoCritical;
    // What the failed call allows its INT 24h handler to answer (AH, from DOS 3.1 on); the
    // simulated DOS then does what the program's handler answers.
    uint8_t allows = dos::kFailAllowed | dos::kRetryAllowed | dos::kIgnoreAllowed;
    int32_t storeBytes = -1;  // a write accepted, with only this many bytes stored

    static SimFault dosError(OpSet ops, uint32_t nth, dos::Error error, dos::Error extended = dos::kNoError);
    static SimFault device(OpSet ops, uint32_t nth, dos::Critical critical, dos::Error extended = dos::kNoError);
    static SimFault shortWrite(uint32_t nth, int32_t storeBytes);
};

class FaultPlan {
public:
    void add(const SimFault& fault);
    // The one place that decides whether a call fails: counts the call against every fault whose
    // set holds it, and gives the fault that fires, if any.
    const SimFault* decide(SimOp op);
    int injected() const { return injected_; }
    // The services that a fault fired on, in order.
    const std::vector<SimOp>& fired() const { return fired_; }

private:
    struct Armed {
        SimFault fault;
        uint32_t seen = 0;
    };
    std::vector<Armed> faults_;
    int injected_ = 0;
    std::vector<SimOp> fired_;
};

}  // namespace zentor::sim
