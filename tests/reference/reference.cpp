// The file rules once more, byte by byte and without the channel table or the string space.
#include "reference/reference.h"


namespace zentor::reference {

// Splits raw file bytes into lines, finds the first line whose two-character field equals a given
// hour, and rewrites the two frame settings. lookUp scans lines of the kind textLines makes and
// reads each key through fieldTenths; rewritten takes an upper and a lower number like those
// lookUp gives. Nothing is kept between calls.
std::vector<std::string> textLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;  // a line has begun: at least one byte was taken for it
    bool afterLf = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '\x1a') break;
        // A CR right after an LF is data, and so is that LF: A LF CR B stays one line of four
        // bytes, while A CR LF B gives two lines.
        if (c == '\r' && !afterLf) {
            lines.push_back(line);
            line.clear();
            open = afterLf = false;
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            continue;
        }
        open = true;
        // The line already counts as begun, so a last line of nothing but NULs is kept as an empty
        // one.
        if (c == '\0') continue;
        line += c;
        afterLf = c == '\n';
    }
    if (open) lines.push_back(line);
    return lines;
}

std::optional<int> fieldTenths(const std::string& field) {
    std::string kept;
    for (char c : field.substr(0, 2))
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') kept += c;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Blanks are gone by now, so "5 " and " 5" both give 50.
    if (kept.empty()) return 0;
    char a = kept[0];
    if (kept.size() == 1) return digit(a) ? (a - '0') * 10 : 0;
    char b = kept[1];
    std::string signs = "-+.", letters = "DEde";
    if (signs.find(a) != std::string::npos && (b == '%' || b == '&')) return std::nullopt;
    if (letters.find(a) != std::string::npos && (b == '%' || b == '&' || b == '@')) return std::nullopt;
    if (digit(a)) return digit(b) ? ((a - '0') * 10 + (b - '0')) * 10 : (a - '0') * 10;
    if (!digit(b)) return 0;
    switch (a) {
    case '-': return -(b - '0') * 10;
    case '+': return (b - '0') * 10;
    // ".5" gives 5 tenths, which no whole hour in lookUp can equal.
    case '.': return b - '0';
    case '&': return b <= '7' ? (b - '0') * 10 : 0;
    default: return 0;
    }
}

Lookup lookUp(const std::vector<std::string>& lines, int hour) {
    Lookup result;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == '#') continue;
        std::optional<int> value = fieldTenths(line.substr(0, 2));
        // A mismatch ends the lookup even if a later line holds the hour.
        if (!value) {
            result.mismatch = true;
            return result;
        }
        // The first match wins: "0835" gives 80 and answers hour 8 with 3 and 5. An empty line
        // reads as 0, so it answers hour 0.
        if (*value != hour * 10) continue;
        // One character fields: a digit, or 0.
        result.found = true;
        result.upper = line.size() > 2 && line[2] >= '0' && line[2] <= '9' ? line[2] - '0' : 0;
        result.lower = line.size() > 3 && line[3] >= '0' && line[3] <= '9' ? line[3] - '0' : 0;
        return result;
    }
    return result;
}

std::string rewritten(const std::string& line, int upper, int lower) {
    std::string out = line;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // The old value is dropped whole: "maxmaxframe=7" with upper 3 becomes "MAXMAXFRAME=3".
    if (out.compare(0, 12, "MAXMAXFRAME=") == 0 && out.size() >= 12) return "MAXMAXFRAME=" + std::to_string(upper);
    if (out.compare(0, 12, "MINMAXFRAME=") == 0 && out.size() >= 12) return "MINMAXFRAME=" + std::to_string(lower);
    return out;
}

size_t linesBeforeTooLong(const std::vector<std::string>& lines) {
    size_t count = 0;
    while (count < lines.size() && lines[count].size() < 32767) ++count;
    return count;
}

}  // namespace zentor::reference
