// How an adapter that is not DOS answers as DOS does when a service fails: the answer, and the
// extended error that function 59h gives for it until the next failure. The Linux adapter and the
// simulated DOS both answer through one of these.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

namespace zentor {

struct DosAnswers {
    dos::Error lastExtended = dos::kNoError;

    // The DOS error, whose extended error is itself unless another is given.
    DosAnswer error(dos::Error code, dos::Error extended = dos::kNoError) {
        lastExtended = extended ? extended : code;
        DosAnswer answer;
        answer.error = code;
        return answer;
    }

    // A device-level failure that INT 24h was told to fail: extended errors 13h and up follow the
    // critical-error codes.
    DosAnswer deviceFailure(dos::Critical critical) {
        DosAnswer answer = error(dos::kFailOnInt24, static_cast<dos::Error>(dos::kWriteProtectedExt + static_cast<uint8_t>(critical)));
        answer.critical = critical;
        return answer;
    }

    DosAnswer sharingViolation() { return error(dos::kAccessDenied, dos::kSharingViolation); }
};

}  // namespace zentor
