// Error numbers and their texts, start-up, the normal end of a run and its failure.
#pragma once

#include <stdint.h>

#include "fail/error_numbers.h"

namespace zentor {

struct Runtime;

// The text of an error number; "Unprintable error" for a number that has none.
const char* errorText(ErrorNumber n);

// The memory failures lie above the ordinary numbers 1 to 255.
inline bool isMemoryFailure(ErrorNumber n) { return n > 255; }

// Checks the system, takes over the interrupt key and device-level failures, sets up memory and
// notes redirection. False when the program must return to the system at once (DOS 1); ends
// the program itself when it refuses to run.
bool startUp(Runtime& rt);

// The normal end: every file closed, nothing written, status 0. Never returns.
[[noreturn]] void endRun(Runtime& rt);

// Ends the run with error number n: the failure report, every file closed, the key prompt when
// the run is interactive, status 255. Never returns.
[[noreturn]] void raiseError(Runtime& rt, ErrorNumber n);

}  // namespace zentor
