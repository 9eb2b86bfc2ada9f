// The two forms of a number that the options print, and the one they read.
#include "cli/shown_numbers.h"

#include <stdio.h>

namespace zentor {

std::string shownTwoDigits(unsigned value) {
    char text[3];
    snprintf(text, sizeof text, "%02u", value % 100);
    return text;
}

bool readTwoDigits(const char* at, uint8_t limit, uint8_t& value) {
    if (at[0] < '0' || at[0] > '9' || at[1] < '0' || at[1] > '9') return false;
    value = static_cast<uint8_t>((at[0] - '0') * 10 + (at[1] - '0'));
    return value < limit;
}

// Built front to back: inserting into the digits set off a false alarm of GCC 12's -Wrestrict.
std::string shownGrouped(uint64_t count) {
    std::string digits = std::to_string(count);
    std::string shown;
    for (size_t at = 0; at < digits.size(); ++at) {
        if (at && (digits.size() - at) % 3 == 0) shown += ',';
        shown += digits[at];
    }
    return shown;
}

}  // namespace zentor
