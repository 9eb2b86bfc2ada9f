// How the simulated DOS says that the program used it wrongly: a test failure under GoogleTest,
// an abort under a fuzzer.
#pragma once

#include <string>

namespace zentor::sim {

void simProblem(const std::string& what);

}  // namespace zentor::sim
