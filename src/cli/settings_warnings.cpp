// Each warning about the settings: the file's form, a line that looks like a setting but that the
// run does not set, and a file in which the run sets nothing.
#include "cli/settings_warnings.h"

#include <string>

#include "app/run_sequence.h"
#include "app/setting_keys.h"
#include "cli/file_lines.h"
#include "cli/query_run.h"
#include "cli/text_form.h"
#include "strings/string_space.h"

namespace zentor {
namespace {

constexpr char kLfWithin[] =
    "holds an LF alone, which ends no line in a DOS text file: what follows it is part of this line to the "
    "run, ";
constexpr char kLfWithinSet[] = "which begins with a setting, and all of it becomes that setting's line";
constexpr char kLfWithinUnset[] = "so no setting after the LF is set";
constexpr char kFixLfWithin[] = "; end each line with CR LF (unix2dos HALYX.INI)";
constexpr char kOneLine[] =
    "its lines end in LF alone, which ends no line in a DOS text file, so the whole file is one line to the "
    "run: ";
constexpr char kOneLineSet[] = "it begins with a setting, so the run replaces all of it by that setting's line";
constexpr char kOneLineUnset[] =
    "no setting in it is set, and the run writes it back as that one line, upper-cased, with CR LF at its end";
constexpr char kFixOneLine[] = "; convert it (unix2dos HALYX.INI) or save it in the editor's DOS (CR LF) format";

// The key whose limit the run's rewrite of the line sets, or nullptr: a line is set where its
// rewrite depends on the limits.
const SettingKey* keySet(QueryRun& run, const std::string& line) {
    std::string low = run.rewritten(line, wholeValue(0), wholeValue(0));
    if (low == run.rewritten(line, wholeValue(1), wholeValue(1))) return nullptr;
    for (const SettingKey& key : kSettingKeys)
        if (low.compare(0, std::string::traits_type::length(key.text), key.text) == 0) return &key;
    return nullptr;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string withoutBlanks(const std::string& line) {
    std::string kept;
    for (char c : line)
        if (!isBlank(c)) kept += c;
    return kept;
}

std::string withoutCharacterBeforeEquals(const std::string& line) {
    std::string kept = withoutBlanks(line);
    size_t equals = kept.find('=');
    if (equals == std::string::npos || equals == 0) return "";
    return kept.erase(equals - 1, 1);
}

// Blanks before the line's first word dropped, and "=" in place of the blanks after it, or after
// it where it is the whole line.
std::string withEqualsAfterName(const std::string& line) {
    size_t start = 0;
    while (start < line.size() && isBlank(line[start])) ++start;
    size_t end = start;
    while (end < line.size() && !isBlank(line[end])) ++end;
    size_t after = end;
    while (after < line.size() && isBlank(line[after])) ++after;
    return line.substr(start, end - start) + "=" + line.substr(after);
}

// A line that looks like a setting but is none: one that the run would set if it were written as
// the edit writes it. The first edit that would make it one says why it is none.
struct NearMiss {
    std::string (*edit)(const std::string& line);
    const char* why;
};

constexpr NearMiss kNearMisses[] = {
    {withoutBlanks, "a blank stands before the key or within it (its \"=\" included)"},
    {withoutCharacterBeforeEquals, "the name before its \"=\" has a character more than the key's"},
    {withEqualsAfterName, "no \"=\" follows the name"},
};

// Whether the rewrite of a line of this length finds room for the line and its upper-cased copy,
// with no other text alive, as it does for each line read.
bool rewriteHasRoom(QueryRun& run, size_t length) {
    return length <= kMaxTextLength &&
           wouldHoldBoth(run.rt.strings, static_cast<uint16_t>(length), static_cast<uint16_t>(length));
}

void warnOfNearMiss(QueryRun& run, const std::string& line, uint32_t number, FileWarnings& warnings) {
    for (const NearMiss& miss : kNearMisses) {
        std::string edited = miss.edit(line);
        // A line that an edit leaves as it is stays one that is not set; an edit may lengthen the
        // line by a byte, which a line of nearly the longest a run rewrites has no room for, and
        // which would end the reading of the file.
        if (edited == line || !rewriteHasRoom(run, edited.size())) continue;
        const SettingKey* key = keySet(run, edited);
        if (!key) continue;
        warnings.addLine(kSettingsFile, number,
                         std::string("looks like ") + key->text + " but is not set, as " + miss.why +
                             ": the run keeps the line, upper-cased; begin the line with " + key->text + " and the value");
        return;
    }
}

// True for a UTF-16 file, which is told of once: the LF of each of its line ends follows a NUL, so
// every line after its first begins with an LF.
bool warnOfMark(const std::string& line, FileWarnings& warnings) {
    ByteOrderMark mark = markAtStart(line);
    if (mark == ByteOrderMark::Utf8)
        warnings.addLine(kSettingsFile, 1,
                         "begins with a UTF-8 byte-order mark, which the run keeps as part of the line, so "
                         "a setting there is never set; save the file without the mark (as ASCII "
                         "text, or UTF-8 without a BOM)");
    if (mark == ByteOrderMark::Utf16)
        warnings.form.push_back(
            {kSettingsFile, 0,
             "is UTF-16 text: the run drops its NUL bytes, so that every line after the first begins with "
             "an LF (and no setting there is set), and writes the settings back as 8-bit text "
             "with the byte-order mark at its start; save it as ASCII text with CR LF line ends"});
    return mark == ByteOrderMark::Utf16;
}

std::string lfWithin(bool set) { return std::string(kLfWithin) + (set ? kLfWithinSet : kLfWithinUnset) + kFixLfWithin; }

}  // namespace

FileWarnings settingsWarnings(Platform& os) {
    FileWarnings warnings;
    QueryRun run(os, nullptr);
    uint32_t setLines = 0;
    bool firstHoldsLf = false;  // whether the whole file is that one line is known at its end
    bool firstSet = false;
    bool utf16 = false;
    LinesRead read = readLines(run, kSettingsFile, kSiteOpenSettings, kSiteReadLine, [&](Text& line, uint32_t number) {
        std::string bytes = run.bytesOf(line);
        // Given back first, so that the rewrite has the room it has in a run, whatever the line's length.
        releaseText(run.rt.strings, line);
        bool set = keySet(run, bytes) != nullptr;
        if (set)
            ++setLines;
        else
            warnOfNearMiss(run, bytes, number, warnings);
        if (number == 1) {
            utf16 = warnOfMark(bytes, warnings);
            firstHoldsLf = holdsLf(bytes);
            firstSet = set;
        } else if (!utf16 && holdsLf(bytes)) {
            warnings.addLine(kSettingsFile, number, lfWithin(set));
        }
        return true;
    });
    if (read.end != LinesEnd::Whole) return FileWarnings{};
    if (firstHoldsLf && read.line == 1)
        warnings.form.push_back(
            {kSettingsFile, 0, std::string(kOneLine) + (firstSet ? kOneLineSet : kOneLineUnset) + kFixOneLine});
    else if (firstHoldsLf)
        warnings.addLine(kSettingsFile, 1, lfWithin(firstSet));
    if (setLines == 0)
        warnings.whole.push_back({kSettingsFile, 0,
                                  std::string("no line begins with ") + kSettingKeys[0].text + " or " + kSettingKeys[1].text +
                                      " (in either case), so the run sets no limit and only upper-cases the file; "
                                      "begin a line with each key and its value"});
    return warnings;
}

}  // namespace zentor
