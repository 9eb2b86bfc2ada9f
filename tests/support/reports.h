// The exact bytes of a failure report and of the key prompt, for comparing with the console.
#pragma once

#include <cstdint>
#include <string>

namespace zentor::sim {

std::string reportFor(const std::string& text, uint16_t segment, uint16_t offset);
// At a call site of fixed location, whose segment is 0000.
std::string reportAt(const std::string& text, uint16_t offset);
extern const char kPrompt[];

}  // namespace zentor::sim
