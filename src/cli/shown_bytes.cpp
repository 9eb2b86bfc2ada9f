// Bytes read as UTF-8 by Unicode's table of well-formed sequences, and shown by the tables of
// what each kind of byte or code point becomes.
#include "cli/shown_bytes.h"

#include <stdint.h>
#include <stdio.h>

namespace zentor {
namespace {

constexpr uint8_t kDel = 0x7F;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kFirstNonAscii = 0x80;

// A well-formed sequence by its first byte: how many bytes follow, and the range of the first
// of them; the rest lie in 80..BF. The ranges rule out overlong forms, surrogates and code points
// beyond U+10FFFF.
struct LeadRow {
    uint8_t first, last;
    uint8_t following;
    uint8_t secondLow, secondHigh;
    uint8_t valueBits;  // the code point's bits in the first byte
};

constexpr LeadRow kLeads[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF, 0x1F}, {0xE0, 0xE0, 2, 0xA0, 0xBF, 0x0F}, {0xE1, 0xEC, 2, 0x80, 0xBF, 0x0F},
    {0xED, 0xED, 2, 0x80, 0x9F, 0x0F}, {0xEE, 0xEF, 2, 0x80, 0xBF, 0x0F}, {0xF0, 0xF0, 3, 0x90, 0xBF, 0x07},
    {0xF1, 0xF3, 3, 0x80, 0xBF, 0x07}, {0xF4, 0xF4, 3, 0x80, 0x8F, 0x07},
};
constexpr uint8_t kContinuationLow = 0x80;
constexpr uint8_t kContinuationHigh = 0xBF;

// The code points shown by number: the C1 controls, which a terminal may take for the start of
// an escape sequence (U+009B is CSI), the Unicode bidirectional controls, which reorder what
// stands around them, the line and paragraph separators, and the format characters that print
// as nothing (soft hyphen, Mongolian vowel separator, zero-width space and joiners, word joiner
// and invisible operators, byte order mark, interlinear annotation marks, tags), which would make
// a key that is no setting's look like one.
struct CodeRange {
    uint32_t first, last;
};

constexpr CodeRange kShownByNumber[] = {
    {0x0080, 0x009F}, {0x00AD, 0x00AD}, {0x061C, 0x061C}, {0x180E, 0x180E}, {0x200B, 0x200F},
    {0x2028, 0x202E}, {0x2060, 0x2064}, {0x2066, 0x2069}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB},
    {0xE0000, 0xE007F},
};

// The length of the well-formed sequence at `at`, and its code point; 0 where there is none.
size_t sequenceAt(std::string_view bytes, size_t at, uint32_t& codePoint) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    for (const LeadRow& row : kLeads) {
        if (byte(at) < row.first || byte(at) > row.last) continue;
        if (bytes.size() - at <= row.following) return 0;
        if (byte(at + 1) < row.secondLow || byte(at + 1) > row.secondHigh) return 0;
        codePoint = byte(at) & row.valueBits;
        for (size_t i = at + 1; i <= at + row.following; ++i) {
            if (byte(i) < kContinuationLow || byte(i) > kContinuationHigh) return 0;
            codePoint = codePoint << 6 | (byte(i) & 0x3F);
        }
        return size_t{1} + row.following;
    }
    return 0;
}

bool shownByNumber(uint32_t codePoint) {
    for (const CodeRange& range : kShownByNumber)
        if (codePoint >= range.first && codePoint <= range.last) return true;
    return false;
}

}  // namespace

std::string shownBytes(std::string_view bytes) {
    std::string shown;
    shown.reserve(bytes.size());
    char number[16];
    for (size_t i = 0; i < bytes.size();) {
        auto c = static_cast<uint8_t>(bytes[i]);
        if (c < kFirstNonAscii) {
            if ((c < kFirstPrintable && c != kTab) || c == kDel) {
                shown += '^';
                shown += static_cast<char>(c == kDel ? '?' : c + '@');
            } else {
                shown += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        uint32_t codePoint = 0;
        size_t length = sequenceAt(bytes, i, codePoint);
        if (length == 0) {
            snprintf(number, sizeof number, "\\x%02X", c);
            shown += number;
            ++i;
        } else if (shownByNumber(codePoint)) {
            snprintf(number, sizeof number, "<U+%04X>", static_cast<unsigned>(codePoint));
            shown += number;
            i += length;
        } else {
            shown.append(bytes.substr(i, length));
            i += length;
        }
    }
    return shown;
}

}  // namespace zentor
