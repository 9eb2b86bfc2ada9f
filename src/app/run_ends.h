// The two ends of a run, both in run_ends.cpp: the normal end, declared here, and a failure,
// raiseError, declared in errors/errors.h so that every folder may end the run.
#pragma once

namespace zentor {

struct Runtime;

// The normal end: every file closed, nothing written, status 0. Never returns.
[[noreturn]] void endRun(Runtime& rt);

}  // namespace zentor
