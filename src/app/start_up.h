// Start-up: what a run checks and takes over before the run sequence.
#pragma once

namespace zentor {

struct Runtime;

// Checks the system, takes over the interrupt key and device-level failures, sets up memory and
// notes redirection. False when the program must return to the system at once (DOS 1); ends
// the program itself when it refuses to run.
bool startUp(Runtime& rt);

}  // namespace zentor
