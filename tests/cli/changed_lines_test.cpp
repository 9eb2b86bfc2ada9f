// The lines of a file taken in pieces, and the count of those a rewrite changes, against the
// whole files: the second reading of the rules, a plain comparison line by line, and the diff
// that --check lists.
#include "cli/changed_lines.h"

#include <gtest/gtest.h>

#include <random>

#include "cli/text_diff.h"
#include "reference/reference.h"

namespace zentor {
namespace {

struct Line {
    std::string text;
    bool plain;
    bool operator==(const Line&) const = default;
};

void PrintTo(const Line& line, std::ostream* out) {
    *out << testing::PrintToString(line.text) << (line.plain ? " with CR LF" : " as it is not");
}

std::vector<Line> linesOf(const std::string& bytes, const std::vector<size_t>& pieces) {
    StreamLines stream;
    std::vector<Line> lines;
    size_t at = 0;
    for (size_t piece : pieces) {
        piece = std::min(piece, bytes.size() - at);
        stream.take(reinterpret_cast<const uint8_t*>(bytes.data() + at), piece);
        at += piece;
    }
    stream.take(reinterpret_cast<const uint8_t*>(bytes.data() + at), bytes.size() - at);
    stream.end();
    for (; stream.waiting(); stream.takeFirst()) lines.push_back({std::string(stream.firstText()), stream.firstPlain()});
    return lines;
}

TEST(StreamLines, LinesAndWhetherEachStoodAsItsTextAndCrLf) {
    struct Row {
        const char* what;
        std::string bytes;
        std::vector<Line> lines;
    } rows[] = {
        {"nothing", "", {}},
        {"CR LF", "a\r\n", {{"a", true}}},
        {"an empty line", "\r\n", {{"", true}}},
        {"a lone CR", "a\rb\r\n", {{"a", false}, {"b", true}}},
        {"two CRs", "\r\r\n", {{"", false}, {"", true}}},
        {"a last line without its end", "a\r\nb", {{"a", true}, {"b", false}}},
        {"a CR last", "a\r", {{"a", false}}},
        {"a NUL", std::string("a\0b\r\n", 5), {{"ab", false}}},
        {"a NUL alone", std::string("\0", 1), {{"", false}}},
        {"a NUL between CR and LF", std::string("a\r\0\nb\r\n", 7), {{"a", false}, {"\nb", false}}},
        {"an LF alone", "a\nb\r\n", {{"a\nb", true}}},
        {"a CR after an LF is text", "a\n\rb\r\n", {{"a\n\rb", true}}},
        {"so is one after an LF and a NUL", std::string("a\n\0\rb\r\n", 7), {{"a\n\rb", false}}},
        {"CR LF after an LF is text", "a\n\r\n", {{"a\n\r\n", false}}},
        {"Ctrl-Z ends the file", "a\r\n\x1a" "b\r\n", {{"a", true}}},
        {"and the line begun", "a\x1a" "b\r\n", {{"a", false}}},
        {"a CR before Ctrl-Z", "a\r\x1a\n", {{"a", false}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Whole, and a byte at a time, so that a CR and its LF come in pieces of their own.
        EXPECT_EQ(linesOf(row.bytes, {}), row.lines);
        EXPECT_EQ(linesOf(row.bytes, std::vector<size_t>(row.bytes.size(), 1)), row.lines);
    }
}

// Files of the bytes that matter to the rules, and of the words a rewrite changes or keeps.
std::string randomFile(std::mt19937& random, bool anyLineEnds) {
    static const std::vector<std::string> plainWords = {"a", "A", "x=1", "MAXMAXFRAME=4", "MaxMaxFrame=4", "MINMAXFRAME=1",
                                                         "minmaxframe=", "MAXMAXFRAME=44", " ", ""};
    static const std::vector<std::string> lineWords = {"\r\n", "\r", "\n", std::string("\0", 1), "\x1a", "\n\r"};
    std::string bytes;
    size_t lines = random() % 12;
    for (size_t i = 0; i < lines; ++i) {
        for (size_t words = random() % 3; words > 0; --words) {
            bytes += plainWords[random() % plainWords.size()];
            if (anyLineEnds && random() % 4 == 0) bytes += lineWords[random() % lineWords.size()];
        }
        bytes += "\r\n";
    }
    // A last line that is not ended as the rest.
    if (random() % 3 == 0) bytes += plainWords[random() % plainWords.size()] + (random() % 2 ? "\r" : "");
    return bytes;
}

// What the run writes for the file: every line rewritten for limits 4 and 1, with CR LF.
std::string rewriteOf(const std::string& bytes) {
    std::string out;
    for (const std::string& line : reference::textLines(bytes)) out += reference::rewritten(line, 4, 1) + "\r\n";
    return out;
}

// The lines of the file as they stand in it, with their NULs and line ends.
std::vector<std::string> linesAsTheyStand(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    bool afterLf = false;
    size_t i = 0;
    for (; i < bytes.size() && bytes[i] != '\x1a'; ++i) {
        if (bytes[i] == '\r' && !afterLf) {
            size_t end = i + 1 < bytes.size() && bytes[i + 1] == '\n' ? i + 2 : i + 1;
            lines.push_back(bytes.substr(start, end - start));
            start = end;
            i = end - 1;
            afterLf = false;
        } else if (bytes[i] != '\0') {
            afterLf = bytes[i] == '\n';
        }
    }
    if (i > start) lines.push_back(bytes.substr(start, i - start));
    return lines;
}

struct Count {
    uint64_t lines;
    uint64_t changed;
    bool operator==(const Count&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Count& count) {
    return out << count.changed << " of " << count.lines;
}

// The two files given to the count in random pieces, in a random order of the two.
Count countOf(const std::string& before, const std::string& after, std::mt19937& random) {
    ChangedLines count;
    size_t read = 0;
    size_t written = 0;
    while (read < before.size() || written < after.size()) {
        size_t piece = 1 + random() % 40;
        if (written == after.size() || (read < before.size() && random() % 2)) {
            piece = std::min(piece, before.size() - read);
            count.read(reinterpret_cast<const uint8_t*>(before.data() + read), piece);
            read += piece;
        } else {
            piece = std::min(piece, after.size() - written);
            count.written(reinterpret_cast<const uint8_t*>(after.data() + written), piece);
            written += piece;
        }
    }
    count.end();
    return {count.lines(), count.changed()};
}

TEST(StreamLines, GivesTheLinesOfTheSecondReadingInAnyPieces) {
    std::mt19937 random(21);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = randomFile(random, true);
        SCOPED_TRACE(testing::PrintToString(bytes));
        std::vector<size_t> pieces;
        for (size_t at = 0; at < bytes.size(); at += pieces.back()) pieces.push_back(1 + random() % 8);
        std::vector<std::string> texts;
        for (const Line& line : linesOf(bytes, pieces)) texts.push_back(line.text);
        EXPECT_EQ(texts, reference::textLines(bytes));
    }
}

// The changed lines by a plain comparison of each line as it stands in the file with the line
// written in its place.
Count comparedLineByLine(const std::string& before, const std::string&) {
    std::vector<std::string> standing = linesAsTheyStand(before);
    std::vector<std::string> lines = reference::textLines(before);
    EXPECT_EQ(standing.size(), lines.size());
    Count count{lines.size(), 0};
    for (size_t i = 0; i < lines.size() && i < standing.size(); ++i)
        count.changed += standing[i] != reference::rewritten(lines[i], 4, 1) + "\r\n";
    return count;
}

// The lines the diff removes, for files where every line of the file is a line of the diff.
Count removedByTheDiff(const std::string& before, const std::string& after) {
    std::string diff = unifiedDiff(before, after, "a", "b");
    Count count{reference::textLines(before).size(), 0};
    for (size_t at = diff.find("\n-"); at != std::string::npos; at = diff.find("\n-", at + 1)) ++count.changed;
    return count;
}

TEST(ChangedLines, CountsAsTheWholeFilesAreJudged) {
    struct Judge {
        const char* what;
        bool anyLineEnds;  // else no LF, NUL or Ctrl-Z, and a CR only before an LF or last
        Count (*count)(const std::string& before, const std::string& after);
    } judges[] = {
        {"each line as it stands against the line written in its place", true, comparedLineByLine},
        {"the lines the diff removes", false, removedByTheDiff},
    };
    for (const Judge& judge : judges) {
        SCOPED_TRACE(judge.what);
        std::mt19937 random(7);
        for (int round = 0; round < 3000; ++round) {
            std::string before = randomFile(random, judge.anyLineEnds);
            SCOPED_TRACE(testing::PrintToString(before));
            std::string after = rewriteOf(before);
            EXPECT_EQ(countOf(before, after, random), judge.count(before, after));
        }
    }
}

// A line read with nothing written in its place changes: a rewrite that stops short of the file.
TEST(ChangedLines, ALineWithNoneWrittenForItChanges) {
    ChangedLines count;
    const std::string before = "A\r\nB\r\n";
    const std::string after = "A\r\n";
    count.read(reinterpret_cast<const uint8_t*>(before.data()), before.size());
    count.written(reinterpret_cast<const uint8_t*>(after.data()), after.size());
    count.end();
    EXPECT_EQ((Count{count.lines(), count.changed()}), (Count{2, 1}));
}

}  // namespace
}  // namespace zentor
