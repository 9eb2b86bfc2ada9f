// The line scan of a buffer: which lines it vouches for and which it marks, held against a plain
// reading line by line, for both of its forms.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/buffered_rewrite.h"
#include "io/line_scan.h"
#include "io/line_scan_words.h"

#if defined(ZENTOR_LINE_SCAN)

namespace zentor {
namespace {

using namespace std::string_literals;

constexpr uint8_t kLetter = 'm';

// A buffer as a channel has it: the bytes of a fill, then zeros through the slack.
struct Buffer {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kChannelBufferSize, 0);
    uint16_t count = 0;

    explicit Buffer(const std::string& fill) {
        std::copy(fill.begin(), fill.end(), bytes.begin());
        count = static_cast<uint16_t>(fill.size());
    }
};

// What the scan should find: lines one by one from `from`, each of plain bytes and CR LF, within
// the span and no longer than a piece, as a reading of one line at a time finds them.
struct Found {
    uint16_t end;
    std::vector<uint16_t> marked;
};

Found plainReading(const uint8_t* bytes, uint16_t from, uint16_t count) {
    Found found{from, {}};
    for (uint16_t line = from;;) {
        uint16_t cr = line;
        while (cr < count && bytes[cr] != 0 && bytes[cr] != '\n' && bytes[cr] != '\r' && bytes[cr] != 0x1A) ++cr;
        if (cr + 1 >= count || bytes[cr] != '\r' || bytes[cr + 1] != '\n' || cr - line > 255) return found;
        if ((bytes[line] | 0x20) == kLetter) found.marked.push_back(line);
        line = static_cast<uint16_t>(cr + 2);
        found.end = line;
    }
}

// The marks a scan holds, in order.
std::vector<uint16_t> marksOf(const LineScan& scan) {
    std::vector<uint16_t> marks;
    for (unsigned word = 0; word < kScanWords; ++word)
        if (scan.markedWords >> word & 1)
            for (unsigned bit = 0; bit < 64; ++bit)
                if (scan.marked[word] >> bit & 1) marks.push_back(static_cast<uint16_t>(word * 64 + bit));
    return marks;
}

Found scanned(const uint8_t* bytes, uint16_t from, uint16_t count) {
    // What a scan does not set is left as a stack would leave it, here all ones; the words it
    // names as marked are words of the span, whatever it found.
    LineScan scan;
    memset(&scan, 0xFF, sizeof scan);
    scanLines(bytes, from, count, kLetter, scan);
    EXPECT_EQ(uint64_t{scan.markedWords} >> ((count + 63) / 64), 0u) << "a marked word past the span";
    Found found{scan.end, marksOf(scan)};
    for (uint16_t at : found.marked) {
        EXPECT_LT(at, scan.end) << "a mark past the lines";
        uint16_t cr = at;
        while (bytes[cr] != '\r') ++cr;
        EXPECT_EQ(lineEndAfter(scan, at), cr) << "the CR of the line at " << at;
    }
    return found;
}

struct ScanRow {
    const char* what;
    std::string fill;
    uint16_t from;
    uint16_t end;
    std::vector<uint16_t> marked;
};

TEST(LineScan, VouchesForTheCleanLinesAndMarksTheMarkedOnes) {
    const std::string word64 = std::string(62, 'a') + "\r\n";
    const ScanRow rows[] = {
        {"two lines and a begun one", "ab\r\nMc\r\nde", 0, 8, {4}},
        {"from the middle", "ab\r\nMc\r\nde\r\n", 4, 12, {4}},
        {"a mark that begins no line", "am\r\nxM\r\n\r\n", 0, 10, {}},
        {"both cases", "max\r\nMIN\r\nnm\r\n", 0, 14, {0, 5}},
        {"an LF that opens the first line", "\nab\r\n", 0, 0, {}},
        {"a lone LF", "ab\r\ncd\nef\r\n", 0, 4, {}},
        {"a lone CR", "ab\r\ncd\ref\r\n", 0, 4, {}},
        {"CR CR LF", "ab\r\r\n", 0, 0, {}},
        {"CR LF LF", "ab\r\n\ncd\r\n", 0, 4, {}},
        {"a NUL", "ab\r\nc\0d\r\n"s, 0, 4, {}},
        {"a Ctrl-Z", "ab\r\nc\x1a\r\n", 0, 4, {}},
        {"a CR as the last byte", "ab\r\ncd\r", 0, 4, {}},
        {"CR LF as the last bytes", "ab\r\ncd\r\n", 0, 8, {}},
        {"a line of one piece", std::string(255, 'x') + "\r\nM\r\n", 0, 260, {257}},
        {"a line one longer", "M\r\n" + std::string(256, 'x') + "\r\nM\r\n", 0, 3, {0}},
        {"lines across words", word64 + "M" + word64 + word64, 0, 193, {64}},
        {"a mark after a CR LF across words", std::string(62, 'a') + "\r\nmx\r\n", 0, 68, {64}},
        {"a marked line with its CR a word on", "x\r\nM" + std::string(62, 'x') + "\r\nM" + std::string(70, 'x') + "\r\na\r\n", 0, 144, {3, 68}},
        {"an empty fill's end", "ab\r\n", 4, 4, {}},
    };
    for (const ScanRow& row : rows) {
        SCOPED_TRACE(row.what);
        Buffer buffer(row.fill);
        Found found = scanned(buffer.bytes.data(), row.from, buffer.count);
        EXPECT_EQ(found.end, row.end);
        EXPECT_EQ(found.marked, row.marked);
    }
}

// Random spans of a scan's length at most, dense with line bytes and marks, at every start.
std::string randomFill(std::mt19937& random, size_t size) {
    static const char kBytes[] = {'\r', '\n', '\r', '\n', 'm', 'M', 'a', 'x', '\0', 0x1A, '\t', ' '};
    std::string fill(size, 'a');
    std::uniform_int_distribution<int> pick(0, 99);
    for (char& byte : fill) {
        int p = pick(random);
        if (p < 40) byte = kBytes[p % 12];
        else if (p < 60) byte = "\r\nM"[p % 3];
    }
    // Mostly CR LF pairs, so that runs of clean lines are long enough to test.
    for (size_t i = 0; i + 1 < size; ++i)
        if (fill[i] == '\r' && pick(random) < 90) fill[i + 1] = '\n';
    return fill;
}

// A random fill and a start in it.
struct RandomSpan {
    Buffer buffer;
    uint16_t from;
};

RandomSpan randomSpan(std::mt19937& random) {
    size_t size = std::uniform_int_distribution<size_t>(1, kScanSpan)(random);
    Buffer buffer(randomFill(random, size));
    uint16_t from = std::uniform_int_distribution<uint16_t>(0, static_cast<uint16_t>(size - 1))(random);
    return {buffer, from};
}

TEST(LineScan, AgreesWithThePlainReadingOnRandomSpans) {
    std::mt19937 random(14);
    for (int round = 0; round < 3000; ++round) {
        auto [buffer, from] = randomSpan(random);
        Found want = plainReading(buffer.bytes.data(), from, buffer.count);
        Found got = scanned(buffer.bytes.data(), from, buffer.count);
        ASSERT_EQ(got.end, want.end) << "round " << round << ", from " << from;
        ASSERT_EQ(got.marked, want.marked) << "round " << round;
    }
}

TEST(LineScan, TheWalkGivesTheMarksInOrderUpToTheFirstLineThatDoesNotStand) {
    std::mt19937 random(16);
    for (int round = 0; round < 3000; ++round) {
        auto [buffer, from] = randomSpan(random);
        const std::vector<uint16_t> marked = plainReading(buffer.bytes.data(), from, buffer.count).marked;
        LineScan scan;
        scanLines(buffer.bytes.data(), from, buffer.count, kLetter, scan);
        // The one it does not take is any of them, or none.
        const size_t refused = std::uniform_int_distribution<size_t>(0, marked.size())(random);
        std::vector<uint16_t> given;
        keepMarkedLines(scan, buffer.bytes.data(), [&](uint8_t* line) {
            given.push_back(static_cast<uint16_t>(line - buffer.bytes.data()));
            return given.size() <= refused;
        });
        const auto until = marked.begin() + static_cast<std::ptrdiff_t>(std::min(refused + 1, marked.size()));
        ASSERT_EQ(given, std::vector<uint16_t>(marked.begin(), until)) << "round " << round;
        ASSERT_EQ(marksOf(scan), std::vector<uint16_t>(marked.begin() + static_cast<std::ptrdiff_t>(refused), marked.end()))
            << "round " << round;
    }
}

#if defined(ZENTOR_AVX2)
TEST(LineScan, TheAvx2FormFindsWhatTheSse2FormFinds) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "the processor has no AVX2";
    std::mt19937 random(15);
    for (int round = 0; round < 3000; ++round) {
        auto [buffer, from] = randomSpan(random);
        LineScan sse2, avx2;
        WordsScanned bySse2 = scanWordsSse2(buffer.bytes.data(), from, buffer.count, kLetter, sse2);
        WordsScanned byAvx2 = scanWordsAvx2(buffer.bytes.data(), from, buffer.count, kLetter, avx2);
        ASSERT_EQ(bySse2.good, byAvx2.good) << "round " << round;
        ASSERT_EQ(bySse2.longWord, byAvx2.longWord) << "round " << round;
        ASSERT_EQ(sse2.markedWords, avx2.markedWords) << "round " << round;
        for (uint16_t word = from / 64; word * 64 <= bySse2.good && word < kScanWords; ++word) {
            ASSERT_EQ(sse2.crs[word], avx2.crs[word]) << "round " << round << ", word " << word;
            ASSERT_EQ(sse2.marked[word], avx2.marked[word]) << "round " << round << ", word " << word;
        }
    }
}
#endif

}  // namespace
}  // namespace zentor

#endif
