// The signals that end a process unless it handles them, other than the faults of its own code:
// what a scheduler, a closed terminal, Ctrl-\, a timer or another program may send.
#pragma once

#include <signal.h>

namespace zentor {

// The ending signals the run does not ignore (it ignores SIGINT, SIGPIPE and SIGXFSZ).
void endingSignals(sigset_t& set);

// Calls `each(signal)` for every signal of the set.
template <class Each>
void forEachSignal(const sigset_t& set, Each each) {
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(&set, signal) == 1) each(signal);
}

}  // namespace zentor
