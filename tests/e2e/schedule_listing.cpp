// The listing's lines, an hour each.
#include "e2e/schedule_listing.h"

#include <stdio.h>

namespace zentor::e2e {

std::string scheduleListing(const std::map<int, std::string>& hours, const std::string& otherHours) {
    std::string listing;
    for (int hour = 0; hour < 24; ++hour) {
        // Two digits, two spaces and the terminating NUL fill the five bytes exactly: hour 7 gives
        // "07  ". A longer head would be cut short by snprintf.
        char head[5];
        snprintf(head, sizeof head, "%02d  ", hour);
        auto shown = hours.find(hour);
        listing += head + (shown != hours.end() ? shown->second : otherHours) + "\n";
    }
    return listing;
}

}  // namespace zentor::e2e
