// Numbers as the options show them: times and hours in two digits, counts with their thousands
// marked; and the two digits of a time as --at reads them.
#pragma once

#include <stdint.h>

#include <string>

namespace zentor {

// A number below 100 in two digits: "07".
std::string shownTwoDigits(unsigned value);
// The number that two digits give, as HH, MM or SS are written: false for anything else, or for
// a number not below the limit.
bool readTwoDigits(const char* at, uint8_t limit, uint8_t& value);

// A count with a comma between each three digits: "4,400,000".
std::string shownGrouped(uint64_t count);

}  // namespace zentor
