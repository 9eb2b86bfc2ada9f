// The exact bytes of a failure report and of the key prompt, for comparing with the console.
#pragma once

#include <cstdint>
#include <string>

namespace zentor::sim {

std::string reportFor(const std::string& text, uint16_t segment, uint16_t offset);
std::string reportFor(uint16_t error, uint16_t offset);  // at a fixed-location call site
extern const char kPrompt[];

}  // namespace zentor::sim
