// The state of one run: the platform it runs on, its string space, its channels and its ending.
#pragma once

#include <stdint.h>

#include "errors/error_numbers.h"
#include "platform/platform.h"
#include "platform/portability.h"
#include "run/channel_table.h"
#include "run/text.h"

namespace zentor {

struct RunEnd {
    ErrorNumber currentError = kNoFailure;
    uint8_t exitStatus = 0;
    bool inputRedirected = false;
    bool outputRedirected = false;
    uint8_t savedBreak = 0;
};

struct Runtime {
    Platform* os = nullptr;
    DosVersion version;  // as start-up found it; decides whether extended errors exist
    StringSpace strings;
    ChannelTable channels;
    RunEnd end;
    FailureLocation location;
#if !defined(ZENTOR_TARGET_DOS)
    // The bytes a refill of an input channel asks for: kFillMost, since Linux reads a file faster
    // in large blocks than in the 512 bytes that DOS reads, which the simulated DOS asks for.
    // (ZENTOR.COM's is fixed, and its runtime all zero, so that it takes no room in the file.)
    uint16_t fillSize = kFillMost;
#endif
};

// Storage for the string space and the channel records comes from the caller, so each target
// chooses its own sizes.
void initRuntime(Runtime& rt, Platform& os, uint8_t* stringStore, uint16_t stringCapacity, ChannelRecord* records,
                 uint16_t recordCount);

// The platform's exit, for callers that must not fall through.
[[noreturn]] inline void exitTo(Runtime& rt, uint8_t status) {
    rt.os->exitProgram(status);
    unreachable();
}

// The bytes a refill asks for.
#if defined(ZENTOR_TARGET_DOS)
inline uint16_t fillSizeOf(const Runtime&) { return kBufferSize; }
#else
inline uint16_t fillSizeOf(const Runtime& rt) { return rt.fillSize; }
#endif

// DOS 3.0 brought function 59h; before it no failure can be told to be a sharing violation.
inline bool hasExtendedErrors(const Runtime& rt) { return rt.version.major >= 3; }

}  // namespace zentor
