// Files with holes, on the built zentor: a hole holds only NULs, and a run reads such a file as
// the file with those NULs written out, at the cost of its data, on tmpfs and on the file system
// of the temporary directory.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "e2e/run_zentor.h"
#include "support/worked_example.h"

namespace zentor::e2e {
namespace {

namespace fs = std::filesystem;

constexpr off_t kPage = 4096;
constexpr size_t kRead = 32 * 1024;  // what a read asks Linux for
constexpr off_t kTebibyte = off_t{1} << 40;
// NULs written out for a hole longer than this: any run of NULs reads as any other.
constexpr off_t kLongestWrittenHole = 16 * kPage;
// What a run reads a hole as.
constexpr off_t kHoleRead = 1;
// A run that reads a tebibyte byte by byte takes most of an hour.
constexpr unsigned kTimeLimit = 10;

// A file as pieces of data at their offsets, holes between them, and its length, which may leave
// a hole at its end too.
struct Layout {
    std::vector<std::pair<off_t, std::string>> pieces;
    off_t length;
};

// The bytes with the holes' NULs written out, those of a hole longer than `longest` left out.
std::string writtenOut(const Layout& layout, off_t longest) {
    std::string bytes;
    off_t at = 0;
    auto hole = [&](off_t upTo) {
        if (upTo > at) bytes.append(static_cast<size_t>(std::min(upTo - at, longest)), '\0');
        at = upTo;
    };
    for (const auto& [offset, data] : layout.pieces) {
        hole(offset);
        bytes += data;
        at += static_cast<off_t>(data.size());
    }
    hole(layout.length);
    return bytes;
}

bool hasHole(const Layout& layout) {
    off_t data = 0;
    for (const auto& piece : layout.pieces) data += static_cast<off_t>(piece.second.size());
    return data < layout.length;
}

enum class Written : uint8_t { Sparse, Dense, Refused };

// Writes the layout, leaving its holes unwritten; whether the file system kept them as holes.
Written writeSparse(const fs::path& path, const Layout& layout) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return Written::Refused;
    bool written = true;
    for (const auto& [offset, data] : layout.pieces)
        written = written && pwrite(fd, data.data(), data.size(), offset) == static_cast<ssize_t>(data.size());
    written = written && ftruncate(fd, layout.length) == 0;
    struct stat st;
    bool sparse = written && fstat(fd, &st) == 0 && st.st_blocks * 512 < st.st_size;
    close(fd);
    return !written ? Written::Refused : sparse ? Written::Sparse : Written::Dense;
}

// Comment lines before the bytes, so that they end where a read of the file ends and a hole after
// them is met at the start of a read: holes within a read are read as the NULs they hold.
std::string toReadEnd(const std::string& bytes) {
    constexpr size_t kLine = 64;
    constexpr size_t kShortest = 3;  // "#", CR, LF
    size_t room = kRead - bytes.size() % kRead;
    if (room < kShortest) room += kRead;
    std::string padding;
    for (size_t lines = (room - kShortest) / kLine; lines; --lines) padding += "#" + std::string(kLine - 3, 'p') + "\r\n";
    padding += "#" + std::string(room - padding.size() - 3, 'p') + "\r\n";
    return padding + bytes;
}

std::string everyHour() {
    std::string schedule;
    for (int hour = 0; hour < 24; ++hour) schedule += (hour < 10 ? "0" : "") + std::to_string(hour) + "52 every hour\r\n";
    return schedule;
}

// What a run, --schedule and --check give in a directory.
struct Seen {
    Outcome run;
    Outcome schedule;
    Outcome check;
    std::string settings;
    bool swapLeft = false;
    bool timedOut = false;  // a run went past the time limit, and nothing after it was run
};

Seen seenIn(const fs::path& directory, const std::string& clock) {
    Seen seen;
    auto launched = [&](std::vector<std::string> arguments) {
        Launch launch{directory, clock, {}, {}, arguments};
        launch.timeLimit = kTimeLimit;
        return runZentor(launch);
    };
    const std::pair<Outcome*, std::vector<std::string>> launches[] = {
        {&seen.schedule, {"--schedule"}}, {&seen.check, {"--check"}}, {&seen.run, {}}};
    for (const auto& [outcome, arguments] : launches) {
        *outcome = launched(arguments);
        seen.timedOut = outcome->status == 128 + SIGALRM;
        if (seen.timedOut) return seen;
    }
    // Rewritten, the settings are small; the schedule may claim a tebibyte, and is not read here.
    seen.settings = readFile(directory / "HALYX.INI");
    seen.swapLeft = fs::exists(directory / "ZENTOR.SWP");
    return seen;
}

TEST(SparseFiles, AHoleReadsAsTheNulsItHolds) {
    const std::string settings = sim::kExampleSettings;
    const off_t kReadEnd = static_cast<off_t>(kRead);
    struct Row {
        const char* what;
        Layout schedule;
        Layout settings;
        const char* clock;
    } rows[] = {
        // The NULs keep the LF from the CR: it begins the next line, which so sets nothing.
        {"a hole between a CR and its LF in the settings",
         {{{0, everyHour()}}, static_cast<off_t>(everyHour().size())},
         {{{0, toReadEnd("[Port1]\r")}, {kReadEnd + kPage, "\nmaxmaxframe=1\r\n"}}, kReadEnd + kPage + 16},
         "07:15:00"},
        {"a hole inside a setting's key",
         {{{0, everyHour()}}, static_cast<off_t>(everyHour().size())},
         {{{0, toReadEnd("\r\nmaxmax")}, {kReadEnd + 2 * kPage, "frame=3\r\nrest\r\n"}}, kReadEnd + 2 * kPage + 15},
         "07:15:00"},
        // The NULs at the end make a line of their own.
        {"a hole at the end of the settings",
         {{{0, everyHour()}}, static_cast<off_t>(everyHour().size())},
         {{{0, toReadEnd(settings)}}, kReadEnd + 4 * kPage},
         "07:15:00"},
        {"a tebibyte's hole before the schedule's entries",
         {{{0, toReadEnd("")}, {kTebibyte, everyHour()}}, kTebibyte + static_cast<off_t>(everyHour().size())},
         {{{0, settings}}, static_cast<off_t>(settings.size())},
         "07:15:00"},
        // The NULs at the end make a line, and so an entry for hour 0.
        {"a tebibyte's hole at the end of the schedule",
         {{{0, toReadEnd("0731 not this hour\r\n")}}, kTebibyte},
         {{{0, settings}}, static_cast<off_t>(settings.size())},
         "00:15:00"},
        {"a tebibyte's hole at the end of the settings",
         {{{0, everyHour()}}, static_cast<off_t>(everyHour().size())},
         {{{0, toReadEnd(settings)}}, kTebibyte},
         "07:15:00"},
    };
    for (const fs::path& under : {fs::path("/dev/shm"), fs::temp_directory_path()}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.what) + " in " + under.string());
            TempDirectory sparse(under);
            TempDirectory dense(under);
            for (const auto& [name, layout] : {std::pair{"ZENTOR.INI", row.schedule}, std::pair{"HALYX.INI", row.settings}}) {
                Written written = writeSparse(sparse.path / name, layout);
                if (written == Written::Refused) GTEST_SKIP() << under << " cannot hold " << name << " as laid out";
                if (hasHole(layout) && written != Written::Sparse) GTEST_SKIP() << under << " makes no holes";
            }
            // The run and --schedule read any run of NULs as any other; --check shows what it
            // read, and so the file with each hole as the one NUL it reads as.
            TempDirectory asRead(under);
            for (const auto& [directory, longest] : {std::pair{&dense, kLongestWrittenHole}, std::pair{&asRead, kHoleRead}}) {
                writeFile(directory->path / "ZENTOR.INI", writtenOut(row.schedule, longest));
                writeFile(directory->path / "HALYX.INI", writtenOut(row.settings, longest));
            }
            Seen fromHoles = seenIn(sparse.path, row.clock);
            // Ended here, so that the files that claim a tebibyte go with their directories.
            if (fromHoles.timedOut) {
                ADD_FAILURE() << "a run took more than " << kTimeLimit << " seconds";
                return;
            }
            Seen fromNuls = seenIn(dense.path, row.clock);
            Seen fromOneNul = seenIn(asRead.path, row.clock);
            EXPECT_EQ(fromHoles.run.status, fromNuls.run.status);
            EXPECT_EQ(fromHoles.run.out, fromNuls.run.out);
            EXPECT_EQ(fromHoles.schedule.out, fromNuls.schedule.out);
            EXPECT_EQ(fromHoles.settings, fromNuls.settings);
            EXPECT_EQ(fromHoles.check.status, fromOneNul.check.status);
            EXPECT_EQ(fromHoles.check.out, fromOneNul.check.out);
            EXPECT_FALSE(fromHoles.swapLeft);
        }
    }
}

}  // namespace
}  // namespace zentor::e2e
