// Failures that the system reports through its critical-error handler, and sharing violations.
#pragma once

#include "errors/error_numbers.h"
#include "platform/platform.h"

namespace zentor {

struct Runtime;

// The error number for a device-level failure the answer carries, or for the system's memory
// running out in the service, or kNoFailure when it carries neither.
ErrorNumber deviceError(Runtime& rt, const DosAnswer& answer);

// Raises the error for a device-level failure, or for memory run out, when the answer carries
// one; returns otherwise.
void checkDevice(Runtime& rt, const DosAnswer& answer);

// True when the system's extended error names a sharing or lock violation; always false on
// systems without extended errors.
bool sharingViolation(Runtime& rt);

// 70 for a sharing or lock violation, else 75: a refused read, write or close.
ErrorNumber refusalError(Runtime& rt);

}  // namespace zentor
