// Error numbers and their texts, and the way every failure of a run ends it.
#pragma once

#include <stdint.h>

#include "errors/error_numbers.h"

namespace zentor {

struct Runtime;

// The text of an error number; "Unprintable error" for a number that has none.
const char* errorText(ErrorNumber n);

// The memory failures lie above the ordinary numbers 1 to 255.
inline bool isMemoryFailure(ErrorNumber n) { return n > 255; }

// Ends the run with error number n: the failure report, every file closed, the key prompt when
// the run is interactive, status 255. Never returns; it lives with the end of a run, which
// closes the channels.
[[noreturn]] void raiseError(Runtime& rt, ErrorNumber n);

}  // namespace zentor
