// What a failing --check says on standard error beside the run's report, on the built zentor: for
// each mistake that stops a run, the one line with the file and its directory, the system's
// reason and what to do; the report and the status stay the run's.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "e2e/run_zentor.h"
#include "support/reports.h"
#include "support/worked_example.h"

namespace zentor::e2e {
namespace {

namespace fs = std::filesystem;
using sim::reportAt;

// The user id that Linux systems conventionally give to nobody, an account without special rights.
constexpr uid_t kNobody = 65534;
// The status of the tracer below where the directory cannot be mounted read-only here.
constexpr int kNoMount = 77;

TEST(FailureExplanations, ACheckThatFailsSaysWhyInOneLine) {
    // setUp spoils a directory that would otherwise give a good run, so each row has one cause.
    // asNobody and readOnlyMount mark the rows that only root can arrange; they default to false
    // so that the other rows can omit them.
    struct Row {
        const char* what;
        std::function<void(const fs::path&)> setUp;
        std::string report;
        std::string explanation;  // after "zentor: ", with {dir} for the directory
        bool asNobody = false;
        bool readOnlyMount = false;
    } rows[] = {
        {"no schedule", [](const fs::path& d) { fs::remove(d / "ZENTOR.INI"); }, reportAt("File not found", 0x0020),
         "{dir}/ZENTOR.INI: No such file or directory; the names are upper-case, as DOS gives them (ZENTOR.INI, "
         "HALYX.INI), and a run reads them in the directory it is started in (or -C DIR)"},
        {"the settings in small letters", [](const fs::path& d) { fs::rename(d / "HALYX.INI", d / "halyx.ini"); },
         reportAt("File not found", 0x0040),
         "{dir}/HALYX.INI: No such file or directory; the names are upper-case, as DOS gives them (ZENTOR.INI, "
         "HALYX.INI), and a run reads them in the directory it is started in (or -C DIR): rename halyx.ini to "
         "HALYX.INI"},
        {"the settings a link",
         [](const fs::path& d) {
             // The link leads to a complete, readable settings file in the same directory, so the
             // only thing to object to is that HALYX.INI is a link.
             fs::rename(d / "HALYX.INI", d / "engine.ini");
             fs::create_symlink("engine.ini", d / "HALYX.INI");
         },
         reportAt("Path/File access error", 0x0040),
         "{dir}/HALYX.INI: Is a symbolic link, which is never followed; put the file itself under this name (for "
         "ZENTOR.SWP, remove the link: a run makes that file itself)"},
        {"a schedule this user may not read",
         [](const fs::path& d) {
             // The directory is opened to everyone so that the refusal comes from the schedule's
             // own mode, 0600, and not from the way to it.
             fs::permissions(d, fs::perms(0755));
             fs::permissions(d / "ZENTOR.INI", fs::perms(0600));
         },
         reportAt("Path/File access error", 0x0020),
         "{dir}/ZENTOR.INI: Permission denied; this user may not read the file: its owner can allow it (chmod u+r, or "
         "o+r for a user other than the owner), or run zentor as its owner",
         true},
        {"a directory where this user may make no file",
         [](const fs::path& d) {
             // The empty name stands for the directory itself. The user who runs zentor thus owns
             // the directory and both files and can read them, so the run gets as far as making
             // its swap file.
             for (const char* name : {"", "HALYX.INI", "ZENTOR.INI"})
                 if (chown((d / name).c_str(), kNobody, kNobody) != 0) ADD_FAILURE() << "chown " << name;
             // Without write permission on the directory, the existing files can still be opened
             // but none can be added, which puts the failure at 0050.
             fs::permissions(d, fs::perms(0555));
         },
         reportAt("Path/File access error", 0x0050),
         "{dir}/ZENTOR.SWP: Permission denied; this user may not make files in the directory, where a run makes "
         "ZENTOR.SWP: its owner can allow it (chmod u+w), or run zentor as the directory's owner",
         true},
        {"root's directory that others may write", [](const fs::path& d) { fs::permissions(d, fs::perms(0757)); },
         reportAt("Permission denied", 0x0020),
         "{dir}: root acts as the directory's owner there, and will not: others may write in it, or the owner's "
         "account cannot be taken; let only its owner write in it (chmod go-w), or run zentor as its owner"},
        {"read-only settings", [](const fs::path& d) { fs::permissions(d / "HALYX.INI", fs::perms(0444)); },
         reportAt("Path/File access error", 0x0072),
         "{dir}/HALYX.INI: Permission denied; a run may not replace the file: it is read-only (chmod u+w), immutable "
         "or append-only, or in a directory that is (chattr -i -a), or another user's in a sticky directory"},
        {"a read-only file system", [](const fs::path&) {}, reportAt("Permission denied", 0x0050),
         "{dir}/ZENTOR.SWP: Read-only file system; remount the file system read-write, or keep the engine's files on "
         "one that is",
         false, true},
        {"an hour field that is no number", [](const fs::path& d) { writeFile(d / "ZENTOR.INI", "-%41\r\n0741\r\n"); },
         reportAt("Type mismatch", 0x0030),
         "{dir}/ZENTOR.INI: an hour field is no number; zentor --schedule shows the line: write the hour as two "
         "digits, or begin the line with #"},
        // Raised by the run while it reads the settings, after the swap file was opened.
        {"a settings line too long to read",
         [](const fs::path& d) { writeFile(d / "HALYX.INI", "[Engine]\r\n" + std::string(40000, 'x') + "\r\n"); },
         reportAt("Illegal function call", 0x0061),
         "{dir}/HALYX.INI: a line is 32,767 bytes long or longer; a run reads no line that long: shorten it"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Taking on another user's id and mounting both need root. Only the row is left out, and
        // the rest of the table still runs.
        if ((row.asNobody || row.readOnlyMount) && geteuid() != 0) {
            std::cout << "left out: " << row.what << ", which takes root\n";
            continue;
        }
        TempDirectory directory;
        const fs::path& d = directory.path;
        writeFile(d / "ZENTOR.INI", sim::kExampleSchedule);
        writeFile(d / "HALYX.INI", sim::kExampleSettings);
        // The worked example is written first, so that a row has to state only what it changes.
        row.setUp(d);
        // Taken after setUp, so it records what zentor finds, with the row's mistake already in
        // place.
        std::map<std::string, std::string> before = filesIn(d);
        // At 07:15 the example schedule has an entry, so a run goes on past the lookup to the
        // settings and the swap file.
        Launch launch{d, "07:15:00", {}, {}, {"--check"}};
        if (row.asNobody) launch.user = kNobody;
        // The directory mounted read-only over itself, in a mount namespace that ends with zentor.
        if (row.readOnlyMount)
            launch.tracer = {"/usr/bin/unshare", "-m", "/bin/sh", "-c",
                             "mount --bind -o ro . \"$PWD\" 2>/dev/null && cd \"$PWD\" || exit " +
                                 std::to_string(kNoMount) + "; exec \"$0\" \"$@\""};
        // In the mount row the shell gets zentor as $0 and its arguments as $@. It must change
        // into $PWD again, because its old working directory still refers to the writable mount
        // underneath. The exec puts zentor in the shell's place, so 255 is zentor's own status,
        // while 77 can come only from a mount or cd that failed.
        Outcome outcome = runZentor(launch);
        // Some rows take the write permission away, and without it the files in the directory
        // could not be removed afterwards. This comes before the continue below, so a row that is
        // left out gets its permissions back as well.
        fs::permissions(d, fs::perms(0700));
        if (row.readOnlyMount && outcome.status == kNoMount) {
            std::cout << "left out: " << row.what << ", which this system cannot mount\n";
            continue;
        }
        EXPECT_EQ(outcome.status, 255);
        EXPECT_EQ(outcome.out, row.report);
        std::string explanation = "zentor: " + row.explanation + "\n";
        // Every explanation contains {dir}, which is 5 characters long; a row without it would
        // make replace throw, as find would return no position.
        explanation.replace(explanation.find("{dir}"), 5, d.string());
        // Compared whole, so a second line or any other output on standard error fails the row.
        EXPECT_EQ(outcome.err, explanation);
        // A check must leave the directory as it was. With read-only settings, a real run stops at
        // 0072 and leaves a finished ZENTOR.SWP behind; with --check no such file may remain.
        // Comparing inside EXPECT_TRUE keeps a failure from printing the files, one of which is
        // over 40,000 bytes.
        EXPECT_TRUE(filesIn(d) == before) << "a file changed";
    }
}

// The run itself, which nobody reads on a terminal, says no more than its report.
TEST(FailureExplanations, TheRunSaysNothingBesideItsReport) {
    // Only the settings are written, so the run fails on the schedule, just as the first row above
    // does.
    TempDirectory directory;
    writeFile(directory.path / "HALYX.INI", sim::kExampleSettings);
    // The last list, the arguments, is empty: without --check the same failure gives the same
    // report and status, but standard error stays empty.
    Outcome outcome = runZentor({directory.path, "07:15:00", {}, {}, {}});
    EXPECT_EQ(outcome.status, 255);
    EXPECT_EQ(outcome.out, reportAt("File not found", 0x0020));
    EXPECT_EQ(outcome.err, "");
}

}  // namespace
}  // namespace zentor::e2e
