// What a device-level failure's handler answers DOS: the action DOS allows that lets the program
// go on to its report. Shared by the DOS adapter's INT 24h handler and the simulated DOS.
#pragma once

#include <stdint.h>

namespace zentor::dos {

// The actions INT 24h may answer in AL.
enum CriticalAction : uint8_t {
    kIgnoreIt = 0,
    kRetryIt = 1,
    kAbortIt = 2,
    kFailIt = 3,
};

// The bits of AH that say, from DOS 3.1 on, which actions the failed call allows.
enum CriticalAllows : uint8_t {
    kFailAllowed = 0x08,
    kRetryAllowed = 0x10,
    kIgnoreAllowed = 0x20,
};

// A retry gives a device a few more chances, not a loop for ever.
constexpr uint8_t kCriticalRetries = 3;

// Fail where it is allowed, since the call then reports the failure; before DOS 3.1 there is no
// fail, and ignore is always allowed. Else ignore, which lets the call return so that the
// program still reports the device error; else retry a few times; abort, which ends the program
// without its report, only when DOS allows nothing else.
constexpr CriticalAction criticalAnswer(uint8_t ah, bool dos31, uint8_t retriesSoFar) {
    if (!dos31) return kIgnoreIt;
    if (ah & kFailAllowed) return kFailIt;
    if (ah & kIgnoreAllowed) return kIgnoreIt;
    if ((ah & kRetryAllowed) && retriesSoFar < kCriticalRetries) return kRetryIt;
    return kAbortIt;
}

}  // namespace zentor::dos
