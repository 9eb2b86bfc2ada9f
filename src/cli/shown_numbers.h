// Numbers as the options show them: times and hours in two digits, counts with their thousands
// marked.
#pragma once

#include <stdint.h>

#include <string>

namespace zentor {

// A number below 100 in two digits: "07".
std::string shownTwoDigits(unsigned value);

// A count with a comma between each three digits: "4,400,000".
std::string shownGrouped(uint64_t count);

}  // namespace zentor
