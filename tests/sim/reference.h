// A second, plain reading of the file rules, written apart from the core, for tests and fuzz
// targets to hold the core's results against.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentor::reference {

// The lines of a text file: CR or CR LF ends a line, NUL is dropped, Ctrl-Z ends the file.
std::vector<std::string> textLines(const std::string& bytes);

// The value of a field of at most two characters, in tenths; nothing for a type mismatch.
std::optional<int> fieldTenths(const std::string& field);

struct Lookup {
    bool mismatch = false;  // the lookup stopped at a field that is no value
    size_t linesRead = 0;   // lines taken from the file, the one that ended the lookup included
    bool found = false;
    int upper = 0;  // whole numbers
    int lower = 0;
};
Lookup lookUp(const std::vector<std::string>& lines, int hour);

// The line as it goes into the swap file, without its line end.
std::string rewritten(const std::string& line, int upper, int lower);

// The exact report of a failure at a call site of fixed location.
std::string report(const std::string& text, uint16_t offset);

}  // namespace zentor::reference
