// The ending signals, as one table and the real-time range, whose default is to end the process.
#include "host/ending_signals.h"

namespace zentor {
namespace {

constexpr int kEnding[] = {SIGHUP,    SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM,
                           SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};

}  // namespace

void endingSignals(sigset_t& set) {
    sigemptyset(&set);
    for (int signal : kEnding) sigaddset(&set, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
}

}  // namespace zentor
