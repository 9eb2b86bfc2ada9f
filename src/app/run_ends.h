// The two ends of a program's life around the run sequence: start-up and the normal end.
#pragma once

namespace zentor {

struct Runtime;

// Checks the system, takes over the interrupt key and device-level failures, sets up memory and
// notes redirection. False when the program must return to the system at once (DOS 1); ends
// the program itself when it refuses to run.
bool startUp(Runtime& rt);

// The normal end: every file closed, nothing written, status 0. Never returns.
[[noreturn]] void endRun(Runtime& rt);

}  // namespace zentor
