// Under GoogleTest, a misuse of the simulated DOS fails the test that made it.
#include <gtest/gtest.h>

#include "sim/sim_problem.h"

namespace zentor::sim {

void simProblem(const std::string& what) { ADD_FAILURE() << what; }

}  // namespace zentor::sim
