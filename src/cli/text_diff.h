// A unified diff of two versions of a DOS text file, shown as a terminal shows text: lines split
// at LF, a CR before the LF left out, and each line's bytes as shownBytes shows them.
#pragma once

#include <string>

namespace zentor {

// The diff of `before` against `after`, with three lines of context, under the two headers; empty
// when the bytes are the same. A note follows when the two differ in line ends alone somewhere,
// which the diff's lines cannot show.
std::string unifiedDiff(const std::string& before, const std::string& after, const std::string& beforeName,
                        const std::string& afterName);

}  // namespace zentor
