// Raising an error: the failure is recorded and the run ends through the platform's exit.
#include "fail/failure.h"
#include "fail/runtime.h"

namespace zentor {

void raiseError(Runtime& rt, uint16_t n) {
    rt.end.currentError = n;
    rt.end.exitStatus = 255;
    rt.os->exitProgram(rt.end.exitStatus);
    unreachable();
}

}  // namespace zentor
