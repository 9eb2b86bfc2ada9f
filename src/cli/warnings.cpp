// The form of a warning's line, and their order.
#include "cli/warnings.h"

#include <algorithm>

#include "cli/shown_numbers.h"

namespace zentor {

void FileWarnings::addLine(const char* file, uint32_t line, std::string text) {
    if (lines.size() < kMostLineWarnings)
        lines.push_back({file, line, std::move(text)});
    else
        ++linesLeftOut;
}

std::string warningLines(FileWarnings warnings) {
    std::stable_sort(warnings.lines.begin(), warnings.lines.end(),
                     [](const Warning& a, const Warning& b) { return a.line < b.line; });
    if (warnings.lines.size() > kMostLineWarnings) {
        warnings.linesLeftOut += warnings.lines.size() - kMostLineWarnings;
        warnings.lines.resize(kMostLineWarnings);
    }
    if (warnings.linesLeftOut)
        warnings.lines.push_back({warnings.lines.front().file, 0,
                                  shownGrouped(warnings.linesLeftOut) + " more warnings about its lines are left out"});
    std::string out;
    for (const std::vector<Warning>* part : {&warnings.form, &warnings.lines, &warnings.whole})
        for (const Warning& warning : *part) {
            out += std::string("zentor: warning: ") + warning.file;
            if (warning.line) out += " line " + std::to_string(warning.line);
            out += ": " + warning.text + "\n";
        }
    return out;
}

}  // namespace zentor
