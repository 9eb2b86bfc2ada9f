// Lines are compared as shown; the longest common run of lines is found by the plain table of
// common lengths between the first and last differing lines, and a middle too large for it is
// shown as replaced whole.
#include "cli/text_diff.h"

#include <stdint.h>

#include <algorithm>
#include <vector>

#include "cli/shown_bytes.h"

namespace zentor {
namespace {

constexpr size_t kContext = 3;
constexpr size_t kLargestTable = 4u * 1024 * 1024;  // cells of the middle's table

// The lines of one side as shown, held in one text, so that a file of many short lines costs
// a position a line and not a string.
struct Lines {
    std::string text;
    std::vector<size_t> starts;  // where each line begins in the text, and the text's end last
    bool lastEnded = true;       // the last line has its LF
    size_t size() const { return starts.size() - 1; }
    std::string_view line(size_t i) const { return std::string_view(text).substr(starts[i], starts[i + 1] - starts[i]); }
    bool unended(size_t i) const { return !lastEnded && i + 1 == size(); }
};

// Lines are compared as shown, and a last line without its LF is another line than one with it.
bool sameLine(const Lines& a, size_t i, const Lines& b, size_t j) {
    return a.unended(i) == b.unended(j) && a.line(i) == b.line(j);
}

Lines splitLines(const std::string& bytes) {
    Lines lines;
    lines.starts.push_back(0);
    size_t start = 0;
    while (start < bytes.size()) {
        size_t lf = bytes.find('\n', start);
        if (lf == std::string::npos) {
            lines.text += shownBytes(std::string_view(bytes).substr(start));
            lines.starts.push_back(lines.text.size());
            lines.lastEnded = false;
            break;
        }
        size_t end = lf > start && bytes[lf - 1] == '\r' ? lf - 1 : lf;
        lines.text += shownBytes(std::string_view(bytes).substr(start, end - start));
        lines.starts.push_back(lines.text.size());
        start = lf + 1;
    }
    return lines;
}

// The line ends that are not CR LF: an LF alone, and a CR alone, which DOS takes as a line end
// that a terminal does not.
struct Ends {
    size_t lfAlone = 0;
    size_t crAlone = 0;
};

Ends endsOf(const std::string& bytes) {
    Ends ends;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) ++ends.lfAlone;
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) ++ends.crAlone;
    }
    return ends;
}

std::string endsText(const Ends& ends) {
    return std::to_string(ends.lfAlone) + " LF alone and " + std::to_string(ends.crAlone) + " CR alone";
}

enum class Edit : uint8_t { Same, Gone, New };

// The edits that turn a into b, in order.
std::vector<Edit> edits(const Lines& a, const Lines& b) {
    size_t head = 0;
    while (head < a.size() && head < b.size() && sameLine(a, head, b, head)) ++head;
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && sameLine(a, a.size() - 1 - tail, b, b.size() - 1 - tail))
        ++tail;
    size_t n = a.size() - head - tail;
    size_t m = b.size() - head - tail;
    std::vector<Edit> script(head, Edit::Same);
    if (n && m && (n + 1) * (m + 1) <= kLargestTable) {
        // common[i][j]: how many lines a's middle from i and b's from j have in common, in order.
        std::vector<uint32_t> common((n + 1) * (m + 1), 0);
        auto at = [&](size_t i, size_t j) -> uint32_t& { return common[i * (m + 1) + j]; };
        for (size_t i = n; i-- > 0;)
            for (size_t j = m; j-- > 0;)
                at(i, j) = sameLine(a, head + i, b, head + j) ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
        size_t i = 0, j = 0;
        while (i < n && j < m) {
            if (sameLine(a, head + i, b, head + j)) {
                script.push_back(Edit::Same);
                ++i, ++j;
            } else if (at(i + 1, j) >= at(i, j + 1)) {
                script.push_back(Edit::Gone);
                ++i;
            } else {
                script.push_back(Edit::New);
                ++j;
            }
        }
        script.insert(script.end(), n - i, Edit::Gone);
        script.insert(script.end(), m - j, Edit::New);
    } else {
        script.insert(script.end(), n, Edit::Gone);
        script.insert(script.end(), m, Edit::New);
    }
    script.insert(script.end(), tail, Edit::Same);
    return script;
}

std::string range(size_t start, size_t count) {
    // A hunk that has no lines of one side names the line before it.
    if (count == 0) return std::to_string(start) + ",0";
    if (count == 1) return std::to_string(start + 1);
    return std::to_string(start + 1) + "," + std::to_string(count);
}

}  // namespace

std::string unifiedDiff(const std::string& before, const std::string& after, const std::string& beforeName,
                        const std::string& afterName) {
    if (before == after) return "";
    Lines a = splitLines(before);
    Lines b = splitLines(after);
    std::string out = "--- " + beforeName + "\n+++ " + afterName + "\n";
    std::vector<Edit> script = edits(a, b);
    bool changed = false;
    size_t k = 0;
    while (k < script.size()) {
        if (script[k] == Edit::Same) {
            ++k;
            continue;
        }
        changed = true;
        // A hunk: the changes from k, joined while fewer than twice the context lie between.
        size_t end = k;
        for (size_t same = 0, i = k; i < script.size(); ++i) {
            same = script[i] == Edit::Same ? same + 1 : 0;
            if (script[i] != Edit::Same) end = i + 1;
            if (same > 2 * kContext) break;
        }
        size_t from = k > kContext ? k - kContext : 0;
        size_t to = std::min(script.size(), end + kContext);
        size_t aStart = 0, bStart = 0;
        for (size_t i = 0; i < from; ++i) {
            if (script[i] != Edit::New) ++aStart;
            if (script[i] != Edit::Gone) ++bStart;
        }
        size_t aCount = 0, bCount = 0;
        std::string body;
        auto addLine = [&](char mark, const Lines& side, size_t line) {
            body += mark;
            body += side.line(line);
            body += '\n';
            if (side.unended(line)) body += "\\ No newline at end of file\n";
        };
        for (size_t i = from, ai = aStart, bi = bStart; i < to; ++i) {
            if (script[i] == Edit::Same) {
                addLine(' ', a, ai);
                ++ai, ++bi, ++aCount, ++bCount;
            } else if (script[i] == Edit::Gone) {
                addLine('-', a, ai);
                ++ai, ++aCount;
            } else {
                addLine('+', b, bi);
                ++bi, ++bCount;
            }
        }
        out += "@@ -" + range(aStart, aCount) + " +" + range(bStart, bCount) + " @@\n" + body;
        k = to;
    }
    if (!changed) out += "(no line changes as shown)\n";
    Ends was = endsOf(before);
    Ends is = endsOf(after);
    if (was.lfAlone != is.lfAlone || was.crAlone != is.crAlone)
        out += "Note: the line ends change: " + endsText(was) + " before, " + endsText(is) + " after.\n";
    return out;
}

}  // namespace zentor
