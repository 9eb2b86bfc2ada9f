// The state of one run: the platform it runs on, its string space, its channels and its ending.
#pragma once

#include <stdint.h>

#include "errors/error_numbers.h"
#include "platform/platform.h"
#include "platform/portability.h"
#include "run/channel_table.h"
#include "run/string_space_layout.h"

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
    // The bytes a refill of an input channel asks for, the storage's `fillSize` from initRuntime.
    // (Set there, so that ZENTOR.COM's runtime is all zero here and takes no room in the file.)
    uint16_t fillSize = 0;
};

// The storage a run is given, so that each target chooses its own sizes: its string space, and
// its channel records, each followed by a buffer of `bufferSize` bytes (channelStorageBytes), into
// which an input channel's refill reads `fillSize` bytes at a time after what it carried.
struct RunStorage {
    uint8_t* store;
    uint16_t storeSize;
    uint8_t* records;
    uint16_t recordCount;
    uint16_t bufferSize;
    uint16_t fillSize;
};

// A run as it begins, on the caller's storage.
void initRuntime(Runtime& rt, Platform& os, const RunStorage& storage);

// The platform's exit, for callers that must not fall through.
[[noreturn]] inline void exitTo(Runtime& rt, uint8_t status) {
    rt.os->exitProgram(status);
    unreachable();
}

// DOS 3.0 brought function 59h; before it no failure can be told to be a sharing violation.
inline bool hasExtendedErrors(const Runtime& rt) { return rt.version.major >= 3; }

}  // namespace zentor
