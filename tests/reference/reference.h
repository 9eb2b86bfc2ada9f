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
    bool found = false;
    int upper = 0;  // whole numbers
    int lower = 0;
};
Lookup lookUp(const std::vector<std::string>& lines, int hour);

// The line as it goes into the swap file, without its line end.
std::string rewritten(const std::string& line, int upper, int lower);

// How many lines come before the first one too long for a text (32,767 bytes or more), which
// ends the reading of a file.
size_t linesBeforeTooLong(const std::vector<std::string>& lines);

}  // namespace zentor::reference
