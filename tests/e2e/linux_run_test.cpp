// Runs of the built zentor that need Linux itself: permissions, a file size limit, locks held by
// another process, the interrupt key, and the key prompt on a terminal.
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "e2e/run_zentor.h"
#include "support/reports.h"
#include "support/worked_example.h"

namespace zentor::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kSchedule = sim::kExampleSchedule;
const std::string kSettings = sim::kExampleSettings;
const std::string kRewritten = sim::kExampleRewritten;
using sim::reportAt;

struct Example {
    TempDirectory directory;
    Example() {
        writeFile(directory.path / "ZENTOR.INI", kSchedule);
        writeFile(directory.path / "HALYX.INI", kSettings);
    }
    Launch at0715() const { return Launch{directory.path, "07:15:00", {}, {}, {}}; }
};

// An argument that is no option is ignored, as the DOS program ignores its command line.
TEST(LinuxRun, ArgumentsThatAreNoOptionsAreIgnored) {
    Example example;
    Launch launch = example.at0715();
    launch.arguments = {"HALYX.INI", "/?", "+x"};
    Outcome outcome = runZentor(launch);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(readFile(example.directory.path / "HALYX.INI"), kRewritten);
}

TEST(LinuxRun, AReadOnlySettingsFileIsNotReplaced) {
    Example example;
    fs::path settings = example.directory.path / "HALYX.INI";
    chmod(settings.c_str(), 0444);
    Outcome outcome = runZentor(example.at0715());
    EXPECT_EQ(outcome.status, 255);
    EXPECT_EQ(outcome.out, reportAt("Path/File access error", 0x0072));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(readFile(settings), kSettings);
    EXPECT_EQ(fs::status(settings).permissions(), fs::perms(0444));
    // Left with what the settings hold, the swap file is the run's user's alone.
    EXPECT_EQ(readFile(example.directory.path / "ZENTOR.SWP"), kRewritten);
    EXPECT_EQ(fs::status(example.directory.path / "ZENTOR.SWP").permissions(), fs::perms(0600));
}

TEST(LinuxRun, AFullDiskWhileTheSwapFileIsWrittenLeavesTheSettingsAlone) {
    Example example;
    Launch launch = example.at0715();
    launch.fileSizeLimit = 20;
    Outcome outcome = runZentor(launch);
    EXPECT_EQ(outcome.status, 255);
    EXPECT_EQ(outcome.out, reportAt("Disk full", 0x0071));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(readFile(example.directory.path / "HALYX.INI"), kSettings);
    EXPECT_EQ(readFile(example.directory.path / "ZENTOR.SWP"), kRewritten.substr(0, 20));
}

TEST(LinuxRun, FilesHeldByAnotherProcessAreSharingViolations) {
    struct Row {
        const char* file;
        int lock;
        const char* report;
        uint16_t offset;
        bool swapComplete;
    } rows[] = {
        // An engine reading its settings: the delete is refused, as DOS refuses it.
        {"HALYX.INI", LOCK_SH, "Path/File access error", 0x0072, true},
        // Another run writing the swap file.
        {"ZENTOR.SWP", LOCK_EX, "Permission denied", 0x0050, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        Example example;
        fs::path held = example.directory.path / row.file;
        if (!fs::exists(held)) writeFile(held, "another run's");
        int fd = open(held.c_str(), O_RDONLY);
        ASSERT_EQ(flock(fd, row.lock), 0);
        Outcome outcome = runZentor(example.at0715());
        close(fd);
        EXPECT_EQ(outcome.status, 255);
        EXPECT_EQ(outcome.out, reportAt(row.report, row.offset));
        EXPECT_EQ(readFile(example.directory.path / "HALYX.INI"), kSettings);
        EXPECT_EQ(readFile(example.directory.path / "ZENTOR.SWP"), row.swapComplete ? kRewritten : "another run's");
    }
}

// A swap file put in place as a link is never written through: to the settings it would cut
// what is being read; elsewhere it could name any file, such as one that only root may write.
TEST(LinuxRun, ASwapFileThatIsALinkIsNeverWrittenThrough) {
    struct Row {
        const char* name;
        bool symbolic;
        const char* target;  // below the example directory; "../" leaves it
        const char* report;
    } rows[] = {
        {"symbolic link to the settings", true, "HALYX.INI", "Path/File access error"},
        {"hard link to the settings", false, "HALYX.INI", "Permission denied"},
        {"symbolic link to a file elsewhere", true, "../precious", "Path/File access error"},
        {"symbolic link to no file yet", true, "../made", "Path/File access error"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Example example;
        fs::path outside = example.directory.path / "outside";
        fs::create_directory(outside);
        fs::rename(example.directory.path / "ZENTOR.INI", outside / "ZENTOR.INI");
        fs::rename(example.directory.path / "HALYX.INI", outside / "HALYX.INI");
        writeFile(example.directory.path / "precious", "precious\r\n");
        fs::permissions(example.directory.path / "precious", fs::perms(0600));
        fs::path swap = outside / "ZENTOR.SWP";
        if (row.symbolic) fs::create_symlink(row.target, swap);
        else fs::create_hard_link(outside / row.target, swap);
        Launch launch = example.at0715();
        launch.directory = outside;
        Outcome outcome = runZentor(launch);
        EXPECT_EQ(outcome.status, 255);
        EXPECT_EQ(outcome.out, reportAt(row.report, 0x0050));
        EXPECT_EQ(readFile(outside / "HALYX.INI"), kSettings);
        EXPECT_EQ(readFile(example.directory.path / "precious"), "precious\r\n");
        EXPECT_EQ(fs::status(example.directory.path / "precious").permissions(), fs::perms(0600));
        EXPECT_FALSE(fs::exists(example.directory.path / "made"));
    }
}

// A uid that no account has, from 61000 up.
uid_t uidWithoutAccount() {
    uid_t uid = 61000;
    while (getpwuid(uid)) ++uid;
    return uid;
}

// Root acts in a directory as its owner; the new settings keep what the old had (owner, group,
// mode, as editors of settings files keep them) or the run stops before the exchange, leaving its
// swap file as it made it. Root's own directory that others may write, and one whose owner has no
// account, are refused before any file is opened.
TEST(LinuxRun, TheRunActsAsTheDirectorysOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "acting as another user takes root";
    constexpr uid_t kRoot = 0;
    constexpr uid_t kNobody = 65534;
    struct Owner {
        uid_t user;
        gid_t group;
    };
    const Owner root{kRoot, kRoot};
    const Owner nobody{kNobody, kNobody};
    const Owner noAccount{uidWithoutAccount(), kNobody};
    struct Row {
        const char* what;
        Owner directory;
        mode_t directoryMode;
        Owner settings;
        std::optional<uid_t> runAs;
        const char* failure;  // nullptr: the run rewrites the settings
        uint16_t at;
        std::optional<Owner> swap;  // the owner of the ZENTOR.SWP left, with mode 0600
    } rows[] = {
        {"root's directory, the settings another user's", root, 0755, nobody, {}, nullptr, 0, {}},
        {"another user's directory and settings", nobody, 0755, nobody, {}, nullptr, 0, {}},
        {"another user's directory, root's settings", nobody, 0755, root, {}, "Permission denied", 0x0073, nobody},
        {"the same, run as that user", nobody, 0755, root, kNobody, "Permission denied", 0x0073, nobody},
        {"the settings in a group the owner is not in", nobody, 0755, {kNobody, kRoot}, {}, "Permission denied", 0x0073,
         nobody},
        {"a directory its owner cannot read", nobody, 0300, nobody, {}, "Path/File access error", 0x0020, {}},
        // A group of the owner's, often the owner's alone: the run does there what the owner's does.
        {"another user's directory that its group may write", nobody, 0775, nobody, {}, nullptr, 0, {}},
        {"another user's directory that anyone may write", nobody, 0757, nobody, {}, "Permission denied", 0x0020, {}},
        {"root's directory that its group may write", root, 0775, root, {}, "Permission denied", 0x0020, {}},
        {"root's directory that others may write", root, 0757, root, {}, "Permission denied", 0x0020, {}},
        {"root's sticky directory that anyone may write", root, 01777, root, {}, "Permission denied", 0x0020, {}},
        {"a directory whose owner has no account", noAccount, 0755, noAccount, {}, "Permission denied", 0x0020, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Example example;
        const fs::path& directory = example.directory.path;
        fs::path settings = directory / "HALYX.INI";
        ASSERT_EQ(chmod(settings.c_str(), 0644), 0);
        for (const char* name : {"ZENTOR.INI", "HALYX.INI"})
            ASSERT_EQ(chown((directory / name).c_str(), row.settings.user, row.settings.group), 0);
        ASSERT_EQ(chown(directory.c_str(), row.directory.user, row.directory.group), 0);
        ASSERT_EQ(chmod(directory.c_str(), row.directoryMode), 0);
        Launch launch = example.at0715();
        launch.user = row.runAs;
        Outcome outcome = runZentor(launch);
        chmod(directory.c_str(), 0700);
        struct stat st{};
        EXPECT_EQ(stat(settings.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        EXPECT_EQ(st.st_uid, row.settings.user);
        EXPECT_EQ(st.st_gid, row.settings.group);
        if (!row.failure) {
            EXPECT_EQ(outcome.status, 0) << outcome.out;
            EXPECT_EQ(filesIn(directory), (std::map<std::string, std::string>{{"ZENTOR.INI", kSchedule}, {"HALYX.INI", kRewritten}}));
            continue;
        }
        EXPECT_EQ(outcome.status, 255);
        EXPECT_EQ(outcome.out, reportAt(row.failure, row.at));
        EXPECT_EQ(readFile(settings), kSettings);
        if (!row.swap) {
            EXPECT_FALSE(fs::exists(directory / "ZENTOR.SWP"));
            continue;
        }
        EXPECT_EQ(readFile(directory / "ZENTOR.SWP"), kRewritten);
        if (stat((directory / "ZENTOR.SWP").c_str(), &st) != 0) {
            ADD_FAILURE() << "no ZENTOR.SWP";
            continue;
        }
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_uid, row.swap->user);
        EXPECT_EQ(st.st_gid, row.swap->group);
    }
}

// However it was started, a run that acts as a user has no capability left to read past that
// user's permissions: root told to keep its capabilities across a change of user, and another
// user given one for the run. The schedule is root's alone, in the other user's directory.
TEST(LinuxRun, ARunActingAsAUserKeepsNoCapability) {
    if (geteuid() != 0) GTEST_SKIP() << "starting runs with capabilities takes root";
    constexpr uid_t kNobody = 65534;
    const std::string nobody = std::to_string(kNobody);
    struct Row {
        const char* what;
        std::vector<std::string> startedUnder;
        const char* report;
    } rows[] = {
        {"root", {}, "Path/File access error"},
        {"root keeping its capabilities as another user", {"/usr/bin/setpriv", "--securebits", "+no_setuid_fixup"},
         "Path/File access error"},
        // Told so for good, root cannot act as the owner, and acts not at all.
        {"root locked into keeping them",
         {"/usr/bin/setpriv", "--securebits", "+no_setuid_fixup,+no_setuid_fixup_locked"}, "Permission denied"},
        {"the user with a capability to read any file",
         {"/usr/bin/setpriv", "--reuid=" + nobody, "--regid=" + nobody, "--clear-groups", "--inh-caps=+dac_read_search",
          "--ambient-caps=+dac_read_search"},
         "Path/File access error"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Example example;
        const fs::path& directory = example.directory.path;
        ASSERT_EQ(chown((directory / "HALYX.INI").c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(chmod((directory / "ZENTOR.INI").c_str(), 0600), 0);
        ASSERT_EQ(chown(directory.c_str(), kNobody, kNobody), 0);
        // The real clock: any hour fails at the schedule's open.
        Launch launch{directory, "", {}, {}, {}};
        launch.tracer = row.startedUnder;
        Outcome outcome = runZentor(launch);
        EXPECT_EQ(outcome.status, 255) << outcome.err;
        EXPECT_EQ(outcome.out, reportAt(row.report, 0x0020));
        EXPECT_EQ(readFile(directory / "HALYX.INI"), kSettings);
    }
}

// Under an address-space limit, a run has all the memory it needs, or ends with "Out of memory"
// wherever it ran out, and the settings as they were; the limits tried go down from the least a
// run succeeds with, a page at a time, to where the program cannot even be loaded. On the real
// clock, without libfaketime, whose own memory would run out first, and so a schedule for every
// hour.
TEST(LinuxRun, TooLittleMemoryIsOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit leaves the sanitizer no room";
#endif
    constexpr long kPage = 4096;
    constexpr int kNotLoaded = 127;  // the loader's status for a program it could not load
    std::string everyHour;
    for (int hour = 0; hour < 24; ++hour) everyHour += (hour < 10 ? "0" : "") + std::to_string(hour) + "41\r\n";
    struct Under {
        Outcome outcome;
        bool settingsKept;
    };
    auto runUnder = [&](long limit) {
        Example example;
        writeFile(example.directory.path / "ZENTOR.INI", everyHour);
        Launch launch{example.directory.path, "", {}, {}, {}};
        launch.addressSpaceLimit = limit;
        Outcome outcome = runZentor(launch);
        return Under{outcome, readFile(example.directory.path / "HALYX.INI") == kSettings};
    };
    long low = kPage;
    long high = 256L << 20;
    while (high - low > kPage) {
        long limit = (low + high) / 2;
        (runUnder(limit).outcome.status == 0 ? high : low) = limit;
    }
    int outOfMemory = 0;
    for (long limit = high - kPage; limit > 0; limit -= kPage) {
        SCOPED_TRACE(limit);
        Under under = runUnder(limit);
        if (under.outcome.status == kNotLoaded && under.outcome.out.empty()) break;
        ASSERT_EQ(under.outcome.status, 255) << under.outcome.out << under.outcome.err;
        EXPECT_EQ(under.outcome.out.rfind("\r\nOut of memory in module ZENTOR   at address 0000:00", 0), 0u) << under.outcome.out;
        EXPECT_TRUE(under.settingsKept);
        ++outOfMemory;
    }
    // Between the least the loader needs and the least a run does, the run's own allocations fail.
    EXPECT_GT(outOfMemory, 0);
}

// Ctrl-C at every file service of a rewriting run, from its first open to its last commit.
TEST(LinuxRun, TheInterruptKeyChangesNothing) {
    if (ZENTOR_STRACE[0] == '\0') GTEST_SKIP() << "strace was not found when the build was configured";
    Example example;
    Launch launch = example.at0715();
    launch.tracer = {ZENTOR_STRACE, "-f", "-qq", "-o", "/dev/null", "-e",
                     "inject=flock,fsync,unlinkat,renameat2,fchown,fchmod:signal=INT:when=1+"};
    Outcome outcome = runZentor(launch);
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(filesIn(example.directory.path),
              (std::map<std::string, std::string>{{"ZENTOR.INI", kSchedule}, {"HALYX.INI", kRewritten}}));
}

std::string readUntil(int terminal, const std::string& wanted, std::chrono::milliseconds limit) {
    std::string seen;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (seen.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        struct pollfd ready = {terminal, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0) continue;
        char buffer[256];
        ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<size_t>(n));
    }
    return seen;
}

TEST(LinuxRun, OnATerminalAFailureWaitsForAKey) {
    TempDirectory directory;
    int terminal = -1;
    pid_t pid = startZentorOnTerminal({directory.path, "07:15:00", {}, {}, {}}, terminal);
    ASSERT_GT(pid, 0);
    // What comes before the key: the prompt without its line end.
    std::string prompt = sim::kPrompt;
    prompt.resize(prompt.size() - 2);
    std::string seen = readUntil(terminal, prompt, 5000ms);
    EXPECT_EQ(seen, reportAt("File not found", 0x0020) + prompt);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the prompt did not wait";
    // Ctrl-C is a key like any other while the prompt waits; one key ends it.
    ASSERT_EQ(write(terminal, "\x03", 1), 1);
    std::string rest = readUntil(terminal, "\r\n", 5000ms);
    EXPECT_EQ(rest, "\r\n");
    EXPECT_EQ(waitFor(pid), 255);
    close(terminal);
}

// While a failed run waits for a key, the next run in the directory is not refused.
TEST(LinuxRun, ARunWaitingForAKeyDoesNotHoldItsDirectory) {
    TempDirectory directory;
    int terminal = -1;
    pid_t pid = startZentorOnTerminal({directory.path, "07:15:00", {}, {}, {}}, terminal);
    ASSERT_GT(pid, 0);
    ASSERT_NE(readUntil(terminal, "Hit any key", 5000ms).find("Hit any key"), std::string::npos);
    writeFile(directory.path / "ZENTOR.INI", kSchedule);
    writeFile(directory.path / "HALYX.INI", kSettings);
    Outcome next = runZentor({directory.path, "07:15:00", {}, {}, {}});
    EXPECT_EQ(next.status, 0) << next.out;
    EXPECT_EQ(readFile(directory.path / "HALYX.INI"), kRewritten);
    ASSERT_EQ(write(terminal, "k", 1), 1);
    EXPECT_EQ(waitFor(pid), 255);
    close(terminal);
}

// Whatever signal ends a run while it waits for a key, the terminal is left as it was found.
TEST(LinuxRun, ASignalDuringTheKeyWaitLeavesTheTerminalAsItWas) {
    for (int signal : {SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGRTMIN + 3}) {
        SCOPED_TRACE(strsignal(signal));
        TempDirectory directory;
        int terminal = -1;
        int side = -1;
        pid_t pid = startZentorOnTerminal({directory.path, "07:15:00", {}, {}, {}}, terminal, true, &side);
        ASSERT_GT(pid, 0);
        struct termios before;
        ASSERT_EQ(tcgetattr(side, &before), 0);
        ASSERT_NE(readUntil(terminal, "Hit any key", 5000ms).find("Hit any key"), std::string::npos);
        // The prompt is out before the terminal is made raw: wait until it is.
        struct termios waiting = before;
        for (int i = 0; i < 500 && (waiting.c_lflag & ICANON); ++i) {
            std::this_thread::sleep_for(2ms);
            tcgetattr(side, &waiting);
        }
        ASSERT_FALSE(waiting.c_lflag & ICANON) << "the key wait never made the terminal raw";
        kill(pid, signal);
        EXPECT_EQ(waitFor(pid), 128 + signal);
        struct termios after;
        ASSERT_EQ(tcgetattr(side, &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        close(side);
        close(terminal);
    }
}

// DOS handles are the adapter's own numbers: descriptors the run inherits take none of them.
TEST(LinuxRun, InheritedDescriptorsLeaveTheHandlesFree) {
    Example example;
    Launch launch = example.at0715();
    launch.inherited = 300;
    Outcome outcome = runZentor(launch);
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    EXPECT_EQ(readFile(example.directory.path / "HALYX.INI"), kRewritten);
}

}  // namespace
}  // namespace zentor::e2e
