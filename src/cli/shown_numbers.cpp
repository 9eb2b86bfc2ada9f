// The two forms of a number that the options print.
#include "cli/shown_numbers.h"

#include <stdio.h>

namespace zentor {

std::string shownTwoDigits(unsigned value) {
    char text[3];
    snprintf(text, sizeof text, "%02u", value % 100);
    return text;
}

std::string shownGrouped(uint64_t count) {
    std::string digits = std::to_string(count);
    for (size_t at = digits.size(); at > 3;) digits.insert(at -= 3, ",");
    return digits;
}

}  // namespace zentor
