// What --check adds on standard error where it ends with a run's report: one plain line with the
// file and its directory, the system's reason and what the user can do, from the Linux failure
// that the adapter kept (the core sees only DOS answers) and the error the run reported.
#pragma once

#include <string>

#include "errors/error_numbers.h"
#include "host/host_calls.h"
#include "host/host_path.h"

namespace zentor {

// The line for a failure of `failed` (no error: the adapter answered without a failing Linux
// call) in a service about `file` (empty: the directory), where the run reported `reported`; the
// directory is the current one.
std::string failureExplanation(const HostFailure& failed, const HostPath& file, ErrorNumber reported);

}  // namespace zentor
