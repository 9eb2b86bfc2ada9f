// Raising an error number: the one way any operation of the run reports a failure.
#pragma once

#include <stdint.h>

#include "fail/error_numbers.h"

namespace zentor {

struct Runtime;

// Ends the run with error number n; never returns.
[[noreturn]] void raiseError(Runtime& rt, uint16_t n);

}  // namespace zentor
