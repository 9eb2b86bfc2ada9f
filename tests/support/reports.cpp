// The failure report, spelled out independently of the code that writes it.
#include "support/reports.h"

#include <cstdio>


namespace zentor::sim {

std::string reportFor(const std::string& text, uint16_t segment, uint16_t offset) {
    char location[10];
    std::snprintf(location, sizeof location, "%04X:%04X", segment, offset);
    return "\r\n" + text + " in module ZENTOR   at address " + location + "\r\n";
}

std::string reportAt(const std::string& text, uint16_t offset) { return reportFor(text, 0, offset); }

const char kPrompt[] = "\r\nHit any key to return to system\r\n";

}  // namespace zentor::sim
