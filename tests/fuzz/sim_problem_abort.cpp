// Under a fuzzer, a misuse of the simulated DOS is a crash, which the fuzzer keeps.
#include <cstdio>
#include <cstdlib>

#include "sim/sim_problem.h"

namespace zentor::sim {

void simProblem(const std::string& what) {
    std::fprintf(stderr, "simulated DOS: %s\n", what.c_str());
    std::abort();
}

}  // namespace zentor::sim
