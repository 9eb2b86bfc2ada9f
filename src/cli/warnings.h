// The warnings of --check and --schedule: mistakes in the files that a run would not mention,
// each one line on standard error that says what will happen and how to fix it. They change
// neither what the option prints on standard output nor its status.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace zentor {

struct Warning {
    const char* file;
    uint32_t line;  // from 1; 0: about the whole file
    std::string text;
};

// The most warnings about the lines of a file that are printed: a file with a mistake in every
// line would otherwise give a line of warning for each.
constexpr size_t kMostLineWarnings = 20;

// The warnings of one file, in the order they are printed: those about its form, then those
// about its lines in the lines' order (the first kMostLineWarnings, then how many more there
// are), then those about what it gives as a whole.
struct FileWarnings {
    std::vector<Warning> form;
    std::vector<Warning> lines;
    std::vector<Warning> whole;
    size_t linesLeftOut = 0;

    // A warning of a kind there may be one of in every line: only as many are kept as may be
    // printed, so that a file of any length costs little, and the rest are counted.
    void addLine(const char* file, uint32_t line, std::string text);
};

// The lines for standard error, "zentor: warning: FILE line N: ..." or "zentor: warning: FILE: ...".
std::string warningLines(FileWarnings warnings);

}  // namespace zentor
