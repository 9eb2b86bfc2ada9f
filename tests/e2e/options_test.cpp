// The Linux program's options on the built zentor: what each prints, its exit status, and that
// none of them changes the directory.
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>

#include "e2e/run_zentor.h"
#include "e2e/schedule_listing.h"
#include "support/worked_example.h"

namespace zentor::e2e {
namespace {

namespace fs = std::filesystem;

struct Example {
    TempDirectory directory;
    explicit Example(const std::string& schedule = sim::kExampleSchedule) {
        writeFile(directory.path / "ZENTOR.INI", schedule);
        writeFile(directory.path / "HALYX.INI", sim::kExampleSettings);
    }
    Outcome run(std::vector<std::string> arguments, const std::string& clock = "07:15:00") const {
        Launch launch{directory.path, clock, {}, {}, {}};
        launch.arguments = std::move(arguments);
        return runZentor(launch);
    }
    std::map<std::string, std::string> files() const { return filesIn(directory.path); }

    // A run at 07:15 under strace, tracing the calls `traced` names; the trace is kept beside the
    // directory, so that it is none of the directory's files, and removed once read.
    struct Traced {
        Outcome outcome;
        std::string calls;
    };
    Traced runTraced(std::vector<std::string> arguments, const std::string& traced) const {
        fs::path trace = directory.path.parent_path() / (directory.path.filename().string() + ".trace");
        Launch launch{directory.path, "07:15:00", {}, {}, {}};
        launch.arguments = std::move(arguments);
        launch.tracer = {ZENTOR_STRACE, "-f", "-qq", "-e", "trace=" + traced, "-o", trace.string()};
        Traced run{runZentor(launch), readFile(trace)};
        fs::remove(trace);
        return run;
    }
};

const std::map<std::string, std::string> kExampleFiles = {
    {"HALYX.INI", sim::kExampleSettings},
    {"ZENTOR.INI", sim::kExampleSchedule},
};

constexpr char kCheckAt0715[] =
    "At 07:15:00, hour 07\n"
    "Entry: ZENTOR.INI line 2: 0741\n"
    "Limits: MAXMAXFRAME=4, MINMAXFRAME=1\n"
    "--- HALYX.INI\n"
    "+++ HALYX.INI (at 07:15)\n"
    "@@ -1,5 +1,5 @@\n"
    "-[Engine]\n"
    "-maxmaxframe=7\n"
    "-Note=keep\n"
    "-MINMAXFRAME=3\n"
    "+[ENGINE]\n"
    "+MAXMAXFRAME=4\n"
    "+NOTE=KEEP\n"
    "+MINMAXFRAME=1\n"
    " \n";

// What --check and --schedule warn of in the example: it has entries for two hours alone.
constexpr char kExampleWarning[] =
    "zentor: warning: ZENTOR.INI: no entry for hours 00-06, 08-22: a run then finds none and leaves HALYX.INI as it "
    "is; add a line for each hour whose limits are to be set\n";

// The example schedule's listing.
const std::string kExampleListing = scheduleListing(
    {{7, "line 2: 0741  (MAXMAXFRAME=4, MINMAXFRAME=1)"}, {23, "line 4: 2373  (MAXMAXFRAME=7, MINMAXFRAME=3)"}}, "no entry");

TEST(Options, CheckShowsTheEntryAndTheRewriteAndChangesNothing) {
    struct Row {
        std::vector<std::string> arguments;
        std::string clock;
        std::string out;
    } rows[] = {
        {{"--check"}, "07:15:00", kCheckAt0715},
        {{"-n"}, "07:15:00", kCheckAt0715},
        {{"--dry-run", "HALYX.INI"}, "07:15:00", kCheckAt0715},
        {{"--check", "--at", "07:15"}, "12:00:00", kCheckAt0715},
        {{"--at=07:15:00", "--check"}, "23:30:00", kCheckAt0715},
        {{"--check"}, "12:00:00", "At 12:00:00, hour 12\nNo entry in ZENTOR.INI for hour 12: HALYX.INI stays as it is\n"},
        // The clock rounded to the second, as a run rounds it.
        {{"--check", "--at", "06:59:59"}, "12:00:00",
         "At 06:59:59, hour 06\nNo entry in ZENTOR.INI for hour 06: HALYX.INI stays as it is\n"},
        {{"--check"}, "06:59:59.50",
         std::string(kCheckAt0715).replace(0, 20, "At 06:59:59, hour 07").replace(121, 5, "06:59")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments[0] + " at " + row.clock);
        Example example;
        Outcome outcome = example.run(row.arguments, row.clock);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, row.out);
        EXPECT_EQ(outcome.err, kExampleWarning);
        EXPECT_EQ(example.files(), kExampleFiles);
    }
}

TEST(Options, CheckShowsLineEndsTheTerminalCannot) {
    Example example;
    // An LF alone is part of a line and a CR alone ends one; the rewrite ends each with CR LF.
    writeFile(example.directory.path / "HALYX.INI", std::string("a\nb\rc\0d\x1a", 8));
    Outcome outcome = example.run({"--check"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out,
              "At 07:15:00, hour 07\n"
              "Entry: ZENTOR.INI line 2: 0741\n"
              "Limits: MAXMAXFRAME=4, MINMAXFRAME=1\n"
              "--- HALYX.INI\n"
              "+++ HALYX.INI (at 07:15)\n"
              "@@ -1,2 +1,3 @@\n"
              "-a\n"
              "-b^Mc^@d^Z\n"
              "\\ No newline at end of file\n"
              "+A\n"
              "+B\n"
              "+CD\n"
              "Note: the line ends change: 1 LF alone and 1 CR alone before, 1 LF alone and 0 CR alone after.\n");
}

// A last line without its line end is never shown as unchanged beside one with it.
TEST(Options, CheckShowsALastLineWithoutItsLineEnd) {
    Example example;
    writeFile(example.directory.path / "HALYX.INI", std::string("x\r\nA^@\r\nA\0", 10));
    Outcome outcome = example.run({"--check"});
    EXPECT_EQ(outcome.status, 0);
    size_t hunk = outcome.out.find("@@");
    ASSERT_NE(hunk, std::string::npos) << outcome.out;
    std::string diff = outcome.out.substr(hunk);
    EXPECT_EQ(diff,
              "@@ -1,3 +1,3 @@\n"
              "-x\n"
              "+X\n"
              " A^@\n"
              "-A^@\n"
              "\\ No newline at end of file\n"
              "+A\n");
}

// What the files hold reaches the terminal only as printable characters: an escape sequence, a
// CSI (U+009B) and an LF within a DOS line are shown, never sent, by --check and --schedule alike.
TEST(Options, TheFilesBytesReachTheTerminalShown) {
    Example example(
        "\x1b[2J heading\r\n"
        "0741 \x1b[31m\xc2\x9b" "2J\nFAKE ROW\r\n");
    writeFile(example.directory.path / "HALYX.INI", "[Engine]\r\nNote=\x1b]0;root\x07\xc2\x9b" "2J\r\n");
    std::string schedule = scheduleListing({{0, "line 1: ^[[2J heading  (MAXMAXFRAME=2, MINMAXFRAME=0)"},
                                            {7, "line 2: 0741 ^[[31m<U+009B>2J^JFAKE ROW  (MAXMAXFRAME=4, MINMAXFRAME=1)"}},
                                           "no entry");
    struct Row {
        const char* option;
        std::string out;
    } rows[] = {
        {"--check",
         "At 07:15:00, hour 07\n"
         "Entry: ZENTOR.INI line 2: 0741 ^[[31m<U+009B>2J^JFAKE ROW\n"
         "Limits: MAXMAXFRAME=4, MINMAXFRAME=1\n"
         "--- HALYX.INI\n"
         "+++ HALYX.INI (at 07:15)\n"
         "@@ -1,2 +1,2 @@\n"
         "-[Engine]\n"
         "-Note=^[]0;root^G<U+009B>2J\n"
         "+[ENGINE]\n"
         "+NOTE=^[]0;ROOT^G<U+009B>2J\n"},
        {"--schedule", schedule},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.option);
        Outcome outcome = example.run({row.option});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, row.out);
        EXPECT_EQ(outcome.out.find('\x1b'), std::string::npos);
        EXPECT_EQ(outcome.out.find("\xc2\x9b"), std::string::npos);
    }
}

TEST(Options, CheckLocksTheDirectoryOnlyForSharing) {
    Example example;
    int held = open(example.directory.path.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    // Another look at the directory does not keep --check out, but a run would be kept out.
    ASSERT_EQ(flock(held, LOCK_SH), 0);
    EXPECT_EQ(example.run({"--check"}).out, kCheckAt0715);
    EXPECT_EQ(example.run({}).status, 255);
    // While a run holds it, --check is refused as another run would be.
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    Outcome refused = example.run({"--check"});
    EXPECT_EQ(refused.status, 255);
    EXPECT_NE(refused.out.find("Permission denied"), std::string::npos) << refused.out;
    close(held);
    EXPECT_EQ(example.files(), kExampleFiles);
}

// The attribute flags of a file or directory, set; false where the file system has none.
bool setFlags(const fs::path& path, int flags) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    bool set = fd >= 0 && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0) close(fd);
    return set;
}

// A process of its own that holds a POSIX read lock on a file until it is ended.
pid_t posixReader = -1;
void holdWithPosixLock(const fs::path& file) {
    int ready[2];
    if (pipe(ready) != 0) return;
    posixReader = fork();
    if (posixReader == 0) {
        int fd = open(file.c_str(), O_RDONLY);
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0 || write(ready[1], "l", 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    char byte;
    if (read(ready[0], &byte, 1) != 1) ADD_FAILURE() << "the reader took no lock";
    close(ready[0]);
    close(ready[1]);
}

// What a run's delete, the making of its swap file and its rename would meet, --check meets too,
// though it deletes, makes and renames nothing: each row gives the report of a run, and --check's
// is the same, and leaves the files as they were. Among them what Linux alone forbids (attribute
// flags, the sticky bit) and a lock of another kind than flock.
TEST(Options, CheckGivesTheReportOfARunThatWouldFail) {
    constexpr uid_t kNobody = 65534;
    constexpr char kAtTheDelete[] = "\r\nPath/File access error in module ZENTOR   at address 0000:0072\r\n";
    auto none = [](const fs::path&) {};
    struct Row {
        const char* what;
        std::function<bool(const fs::path&)> setUp;  // false where this file system cannot
        std::function<void(const fs::path&)> tearDown;
        std::optional<uid_t> user;
        const char* report;
        bool needsRoot = true;  // to give files to another user or set attribute flags
    } rows[] = {
        {"a read-only settings file", [](const fs::path& d) { return chmod((d / "HALYX.INI").c_str(), 0444) == 0; }, none,
         {}, kAtTheDelete, false},
        {"a directory where the user can make no file",
         [](const fs::path& d) {
             for (const char* name : {"", "HALYX.INI", "ZENTOR.INI"})
                 if (chown((d / name).c_str(), kNobody, kNobody) != 0) ADD_FAILURE() << "chown " << name;
             return chmod(d.c_str(), 0555) == 0;
         },
         none, kNobody, "\r\nPath/File access error in module ZENTOR   at address 0000:0050\r\n"},
        {"settings whose owner root's run, as the directory's, cannot give their replacement",
         [](const fs::path& d) {
             for (const char* name : {"", "ZENTOR.INI"})
                 if (chown((d / name).c_str(), kNobody, kNobody) != 0) ADD_FAILURE() << "chown " << name;
             return chmod(d.c_str(), 0755) == 0;
         },
         none, {}, "\r\nPermission denied in module ZENTOR   at address 0000:0073\r\n"},
        {"an immutable settings file", [](const fs::path& d) { return setFlags(d / "HALYX.INI", FS_IMMUTABLE_FL); },
         [](const fs::path& d) { setFlags(d / "HALYX.INI", 0); }, {}, kAtTheDelete},
        {"an append-only settings file", [](const fs::path& d) { return setFlags(d / "HALYX.INI", FS_APPEND_FL); },
         [](const fs::path& d) { setFlags(d / "HALYX.INI", 0); }, {}, kAtTheDelete},
        {"an append-only directory", [](const fs::path& d) { return setFlags(d, FS_APPEND_FL); },
         [](const fs::path& d) { setFlags(d, 0); }, {}, kAtTheDelete},
        // The swap file is made, removing the stale one, at its first write-out: here, its close.
        {"an immutable stale swap file",
         [](const fs::path& d) {
             writeFile(d / "ZENTOR.SWP", "stale\r\n");
             return setFlags(d / "ZENTOR.SWP", FS_IMMUTABLE_FL);
         },
         [](const fs::path& d) { setFlags(d / "ZENTOR.SWP", 0); }, {},
         "\r\nPath/File access error in module ZENTOR   at address 0000:0071\r\n"},
        // Root's files in root's sticky directory, which another user may write but not remove.
        {"a sticky directory",
         [](const fs::path& d) {
             chmod((d / "HALYX.INI").c_str(), 0666);
             return chmod(d.c_str(), 01777) == 0;
         },
         none, kNobody, kAtTheDelete},
        {"a POSIX lock of another process",
         [](const fs::path& d) {
             holdWithPosixLock(d / "HALYX.INI");
             return posixReader > 0;
         },
         [](const fs::path&) {
             kill(posixReader, SIGKILL);
             waitpid(posixReader, nullptr, 0);
             posixReader = -1;
         },
         {}, kAtTheDelete},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.needsRoot && geteuid() != 0) GTEST_SKIP() << "giving files to another user, or setting flags, takes root";
        Example example;
        const fs::path& directory = example.directory.path;
        if (!row.setUp(directory)) {
            row.tearDown(directory);
            std::cout << "left out: " << row.what << ", which this file system cannot hold\n";
            continue;
        }
        std::map<std::string, std::string> before = example.files();
        Launch launch{directory, "07:15:00", {}, {}, {"--check"}};
        launch.user = row.user;
        Outcome checked = runZentor(launch);
        EXPECT_EQ(checked.status, 255);
        EXPECT_EQ(checked.out, row.report);
        EXPECT_EQ(example.files(), before);
        launch.arguments = {};
        Outcome run = runZentor(launch);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.out, row.report);
        row.tearDown(directory);
        chmod(directory.c_str(), 0700);
    }
}

// A link that the directory's owner puts under a name is not followed by --check either: it reads
// and shows nothing of the file the link names, and leaves it as it was.
TEST(Options, CheckFollowsNoLink) {
    struct Row {
        const char* name;
        const char* report;
    } rows[] = {
        {"HALYX.INI", "\r\nPath/File access error in module ZENTOR   at address 0000:0040\r\n"},
        {"ZENTOR.SWP", "\r\nPath/File access error in module ZENTOR   at address 0000:0050\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Example example;
        TempDirectory outside;
        const std::string secret = "secret=marker-of-the-outside-file\r\n";
        fs::path target = outside.path / "SECRET.INI";
        writeFile(target, secret);
        fs::path link = example.directory.path / row.name;
        fs::remove(link);
        fs::create_symlink(target, link);
        Outcome outcome = example.run({"--check"});
        EXPECT_EQ(outcome.status, 255);
        EXPECT_EQ(outcome.out, row.report);
        EXPECT_EQ(outcome.out.find("marker"), std::string::npos);
        EXPECT_EQ(readFile(target), secret);
        EXPECT_TRUE(fs::is_symlink(link));
    }
}

// Another process holding the settings, even only to read them, would refuse a run's delete; a
// check that takes no exclusive lock of its own still sees it.
TEST(Options, CheckSeesASettingsFileThatAnotherProcessHolds) {
    Example example;
    int held = open((example.directory.path / "HALYX.INI").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_SH), 0);
    Outcome checked = example.run({"--check"});
    EXPECT_EQ(checked.status, 255);
    EXPECT_EQ(checked.out, "\r\nPath/File access error in module ZENTOR   at address 0000:0072\r\n");
    EXPECT_EQ(example.files(), kExampleFiles);
    close(held);
}

// A leftover swap file is checked as a run checks it, without the exclusive lock a run tries.
TEST(Options, CheckTakesNoExclusiveLock) {
    if (std::string(ZENTOR_STRACE).empty()) GTEST_SKIP() << "strace not found";
    Example example;
    writeFile(example.directory.path / "ZENTOR.SWP", "left by a failed run\r\n");
    auto [outcome, calls] = example.runTraced({"--check"}, "flock");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(calls.find("LOCK_SH"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("LOCK_EX"), std::string::npos) << calls;
}

// Ctrl-C ends --check and --schedule, which change nothing, though a run ignores it: SIGINT comes
// (from strace, at a read of the file each option is reading) in the middle of their reading.
TEST(Options, TheInterruptKeyEndsTheOptions) {
    if (std::string(ZENTOR_STRACE).empty()) GTEST_SKIP() << "strace not found";
    struct Row {
        const char* option;
        const char* file;
        const char* read;  // the read of the file that the signal comes at
    } rows[] = {
        {"--check", "HALYX.INI", "3"},      // the third of its 256 reads of 8 MiB
        {"--schedule", "ZENTOR.INI", "5"},  // the first of hour 02's lookup
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.option);
        Example example;
        std::string settings;
        for (int i = 0; i < 8 * 1024 * 1024 / 16; ++i) settings += "Speed=9600\r\n#  \r\n";
        writeFile(example.directory.path / "HALYX.INI", settings);
        std::map<std::string, std::string> before = example.files();
        Launch launch{example.directory.path, "07:15:00", {}, {}, {row.option}};
        launch.tracer = {ZENTOR_STRACE, "-qq", "-o", "/dev/null", "-P", (example.directory.path / row.file).string(),
                         "-e", "trace=read", "-e", std::string("inject=read:signal=INT:when=") + row.read};
        Outcome outcome = runZentor(launch);
        EXPECT_EQ(outcome.status, 128 + SIGINT);
        EXPECT_EQ(outcome.out, "");
        EXPECT_TRUE(example.files() == before);
    }
}

// Everything zentor wrote to the terminal, read once it has ended.
std::string terminalOutput(int terminal) {
    std::string seen;
    char buffer[4096];
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<size_t>(n));
    return seen;
}

// A failing --check or --schedule on a terminal answers and ends: no key prompt, no wait, where a
// failing run waits for a key. A wait would be ended by the alarm, with another status.
TEST(Options, TheOptionsNeverWaitForAKey) {
    struct Row {
        const char* option;
        const char* report;
    } rows[] = {
        {"--check", "\r\nFile not found in module ZENTOR   at address 0000:0020\r\n"},
        {"--schedule", "\r\nFile not found in module ZENTOR   at address 0000:0020\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.option);
        TempDirectory empty;
        Launch launch{empty.path, "07:15:00", {}, {}, {row.option}};
        launch.timeLimit = 10;
        int terminal = -1;
        pid_t pid = startZentorOnTerminal(launch, terminal);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(waitFor(pid), 255);
        std::string seen = terminalOutput(terminal);
        close(terminal);
        EXPECT_EQ(seen.rfind(row.report, 0), 0u) << seen;
        EXPECT_EQ(seen.find("Hit any key"), std::string::npos) << seen;
    }
}

TEST(Options, HelpVersionAndAWrongCommandLine) {
    struct Row {
        std::vector<std::string> arguments;
        int status;
        bool usageOnStdout;
        std::string err;  // the whole of standard error
    } rows[] = {
        {{"--help"}, 0, true, ""},
        {{"-h"}, 0, true, ""},
        {{"--bogus"}, 2, false, "zentor: unknown option '--bogus' (zentor --help lists them)\n"},
        {{"-x", "--check"}, 2, false, "zentor: unknown option '-x' (zentor --help lists them)\n"},
        {{"--check", "--schedule"}, 2, false,
         "zentor: give one of --check, --schedule, --help and --version (zentor --help lists the options)\n"},
        {{"--check", "--at", "24:00"}, 2, false,
         "zentor: --at takes a time of day as HH:MM or HH:MM:SS (zentor --help lists the options)\n"},
        {{"--check", "--at"}, 2, false,
         "zentor: --at needs a time of day, HH:MM or HH:MM:SS (zentor --help lists the options)\n"},
        {{"--at", "07:15"}, 2, false, "zentor: --at goes with --check (zentor --help lists the options)\n"},
        {{"--check", "-C"}, 2, false, "zentor: -C and --directory need a directory (zentor --help lists the options)\n"},
        {{"--directory="}, 2, false,
         "zentor: -C and --directory take a directory, not an empty name (zentor --help lists the options)\n"},
        // A directory that cannot be entered is a wrong command line too: nothing is done there.
        {{"-C", "NOSUCHDIR", "--check"}, 2, false, "zentor: cannot enter the directory NOSUCHDIR: No such file or directory\n"},
        {{"--directory=HALYX.INI"}, 2, false, "zentor: cannot enter the directory HALYX.INI: Not a directory\n"},
        // After "--" nothing is an option, as an argument without "-" is none.
        {{"--help", "--", "--bogus"}, 0, true, ""},
    };
    for (const Row& row : rows) {
        std::string arguments;
        for (const std::string& argument : row.arguments) arguments += argument + " ";
        SCOPED_TRACE(arguments);
        Example example;
        Outcome outcome = example.run(row.arguments);
        EXPECT_EQ(outcome.status, row.status);
        if (row.usageOnStdout) {
            EXPECT_EQ(outcome.out.rfind("Usage: zentor ", 0), 0u) << outcome.out;
            EXPECT_NE(outcome.out.find("--schedule"), std::string::npos);
        } else {
            EXPECT_EQ(outcome.out, "");
        }
        EXPECT_EQ(outcome.err, row.err);
        EXPECT_EQ(example.files(), kExampleFiles);
    }
    Example example;
    Outcome version = example.run({"-V"});
    EXPECT_EQ(version.status, 0);
    // The version, then the copyright and the licence, as the GNU conventions have them.
    EXPECT_EQ(version.out.rfind("zentor ", 0), 0u);
    EXPECT_EQ(version.out.substr(version.out.find('\n') + 1),
              "Copyright 2026 ZENTOR maintainers\n"
              "License Expat: <https://opensource.org/license/mit>\n"
              "This is free software: you are free to change and redistribute it.\n"
              "There is NO WARRANTY, to the extent permitted by law.\n");
    EXPECT_EQ(example.run({"--version"}).out, version.out);
}

// The help fits a terminal of 80 columns, line by line.
TEST(Options, TheHelpFitsIn80Columns) {
    Example example;
    Outcome help = example.run({"--help"});
    ASSERT_EQ(help.status, 0);
    ASSERT_EQ(help.out.back(), '\n');
    size_t start = 0;
    for (size_t end; (end = help.out.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = help.out.substr(start, end - start);
        SCOPED_TRACE(line);
        EXPECT_LE(line.size(), 80u);
        EXPECT_EQ(line.find_first_of("\t\r"), std::string::npos);
    }
}

// -C and --directory run, check or list in another directory, as make -C does, entered before
// anything else, each from the one before; an argument after "--" is ignored, so "--check" there
// leaves a plain run.
TEST(Options, TheDirectoryOptionWorksThere) {
    struct Row {
        std::function<std::vector<std::string>(const fs::path& engine)> arguments;
        const char* what;
        bool rewrites;   // the run, which rewrites the settings there
        bool schedule;   // --schedule's listing
    } rows[] = {
        {[](const fs::path& d) { return std::vector<std::string>{"-C", d.string(), "--check"}; }, "-C DIR --check", false, false},
        {[](const fs::path& d) { return std::vector<std::string>{"--check", "-C" + d.string()}; }, "-CDIR", false, false},
        {[](const fs::path& d) { return std::vector<std::string>{"--directory=" + d.string(), "-n"}; }, "--directory=DIR", false, false},
        {[](const fs::path& d) { return std::vector<std::string>{"--directory", d.string(), "--schedule"}; }, "--directory DIR", false, true},
        {[](const fs::path& d) { return std::vector<std::string>{"-C", d.parent_path().string(), "-C", d.filename().string(), "--check"}; },
         "-C twice, the second from the first", false, false},
        {[](const fs::path& d) { return std::vector<std::string>{"-C", d.string()}; }, "the run", true, false},
        {[](const fs::path& d) { return std::vector<std::string>{"-C", d.string(), "--", "--check"}; }, "--check after --", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Example engine;
        TempDirectory elsewhere;
        Launch launch{elsewhere.path, "07:15:00", {}, {}, row.arguments(engine.directory.path)};
        Outcome outcome = runZentor(launch);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(filesIn(elsewhere.path).empty());
        if (row.rewrites) {
            EXPECT_EQ(outcome.out, "");
            EXPECT_EQ(engine.files().at("HALYX.INI"), sim::kExampleRewritten);
            continue;
        }
        EXPECT_EQ(engine.files(), kExampleFiles);
        EXPECT_EQ(outcome.out, row.schedule ? kExampleListing : kCheckAt0715);
    }
}

// A mistyped option, or a directory that cannot be entered, must not reach the directory at all:
// no file opened, no lock taken.
TEST(Options, AWrongCommandLineOpensNothing) {
    if (std::string(ZENTOR_STRACE).empty()) GTEST_SKIP() << "strace not found";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--chek"}, {"-C", "NOSUCHDIR", "--check"}, {"--directory=HALYX.INI"}}) {
        SCOPED_TRACE(arguments[0]);
        Example example;
        auto [outcome, calls] = example.runTraced(arguments, "%file,flock");
        EXPECT_EQ(outcome.status, 2);
        for (const char* touched : {"flock(", "open(\"HALYX", "\"ZENTOR.", "\".\""})
            EXPECT_EQ(calls.find(touched), std::string::npos) << touched << " in " << calls;
        EXPECT_NE(calls.find("execve("), std::string::npos) << "the trace saw nothing";
    }
}

TEST(Options, ScheduleShowsWhatEachHourUses) {
    struct Row {
        const char* what;
        std::string schedule;
        std::map<int, std::string> hours;  // what those hours show
        std::string otherHours;            // what every other hour shows
        bool readFails = false;            // the file's second read fails, under strace
    } rows[] = {
        {"comments, a heading (an entry for hour 0), a second entry for 07 that never wins, and a "
         "field that stops every hour whose entry lies below it",
         "# limits by the hour\r\n"
         "Heading\r\n"
         "0741 morning\r\n"
         "0799 never used\r\n"
         "# late\r\n"
         "2373\r\n"
         "D%41 no number\r\n"
         "1255 noon\r\n",
         {{0, "line 2: Heading  (MAXMAXFRAME=0, MINMAXFRAME=0)"},
          {7, "line 3: 0741 morning  (MAXMAXFRAME=4, MINMAXFRAME=1)"},
          {23, "line 6: 2373  (MAXMAXFRAME=7, MINMAXFRAME=3)"}},
         "line 7: D%41 no number  stops the run: Type mismatch"},
        {"a line of 32,766 bytes is read and one of 32,767 cannot be, which stops every hour whose "
         "entry lies below it, unshown",
         "0741 morning\r\n# " + std::string(32764, 'x') + "\r\n1255 noon\r\n#" + std::string(32766, 'y') + "\r\n2373\r\n",
         {{7, "line 1: 0741 morning  (MAXMAXFRAME=4, MINMAXFRAME=1)"},
          {12, "line 3: 1255 noon  (MAXMAXFRAME=5, MINMAXFRAME=5)"}},
         "line 4  stops the run: Illegal function call"},
        {"a read that fails after the open: hour 00's lookup, whose second read it is, stops at the line "
         "it was to read",
         "0741 morning\r\n1255 noon\r\n",
         {{0, "line 3  stops the run: Device I/O error"},
          {7, "line 1: 0741 morning  (MAXMAXFRAME=4, MINMAXFRAME=1)"},
          {12, "line 2: 1255 noon  (MAXMAXFRAME=5, MINMAXFRAME=5)"}},
         "no entry", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Without strace the row that needs it is left out, as the build says of strace's tests.
        if (row.readFails && std::string(ZENTOR_STRACE).empty()) continue;
        Example example(row.schedule);
        Launch launch{example.directory.path, "07:15:00", {}, {}, {"--schedule"}};
        if (row.readFails)
            launch.tracer = {ZENTOR_STRACE, "-qq", "-o", "/dev/null", "-P", (example.directory.path / "ZENTOR.INI").string(),
                             "-e", "trace=read", "-e", "inject=read:error=EIO:when=2"};
        Outcome outcome = runZentor(launch);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, scheduleListing(row.hours, row.otherHours));
        EXPECT_TRUE(onlyWarnings(outcome.err)) << outcome.err;
        EXPECT_EQ(example.files().at("HALYX.INI"), sim::kExampleSettings);
        EXPECT_EQ(example.files().size(), 2u);
    }
}

TEST(Options, ScheduleOfAFileThatCannotBeReadGivesTheRunsReport) {
    Example example;
    fs::remove(example.directory.path / "ZENTOR.INI");
    Outcome outcome = example.run({"--schedule"});
    EXPECT_EQ(outcome.status, 255);
    EXPECT_EQ(outcome.out, "\r\nFile not found in module ZENTOR   at address 0000:0020\r\n");
    EXPECT_EQ(example.files(), (std::map<std::string, std::string>{{"HALYX.INI", sim::kExampleSettings}}));
}

}  // namespace
}  // namespace zentor::e2e
