// The extended attributes that the settings keep across the rewrite, and a file system that has
// none, on the built zentor as root.
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e/run_zentor.h"
#include "support/worked_example.h"

namespace zentor::e2e {
namespace {

namespace fs = std::filesystem;

// Any hour has an entry, so that a run rewrites whatever the clock says.
std::string everyHour() {
    std::string schedule;
    for (int hour = 0; hour < 24; ++hour) schedule += (hour < 10 ? "0" : "") + std::to_string(hour) + "41\r\n";
    return schedule;
}

TEST(KeptAttributes, TheSecurityLabelIsKept) {
    TempDirectory directory;
    fs::path settings = directory.path / "HALYX.INI";
    writeFile(directory.path / "ZENTOR.INI", everyHour());
    writeFile(settings, sim::kExampleSettings);
    static constexpr char kLabel[] = "system_u:object_r:etc_t:s0";
    if (setxattr(settings.c_str(), "security.selinux", kLabel, sizeof kLabel, 0) != 0)
        GTEST_SKIP() << "this file system or user cannot set a security label: " << strerror(errno);
    Outcome outcome = runZentor({directory.path, "07:15:00", {}, {}, {}});
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    EXPECT_EQ(readFile(settings), sim::kExampleRewritten);
    char label[64] = {};
    ssize_t size = getxattr(settings.c_str(), "security.selinux", label, sizeof label);
    ASSERT_EQ(size, static_cast<ssize_t>(sizeof kLabel)) << strerror(errno);
    EXPECT_STREQ(label, kLabel);
}

// ramfs keeps no extended attributes at all; mounted in a mount namespace of the child's own, it
// goes with the child.
TEST(KeptAttributes, AFileSystemWithoutExtendedAttributesIsNoFailure) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    TempDirectory directory;
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(result[0]);
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("ramfs", directory.path.c_str(), "ramfs", 0, nullptr) != 0)
            _exit(77);
        writeFile(directory.path / "ZENTOR.INI", everyHour());
        writeFile(directory.path / "HALYX.INI", sim::kExampleSettings);
        char acl[64];
        bool noAttributes = getxattr((directory.path / "HALYX.INI").c_str(), "system.posix_acl_access", acl,
                                     sizeof acl) < 0 && errno == EOPNOTSUPP;
        Outcome outcome = runZentor({directory.path, "07:15:00", {}, {}, {}});
        std::string report = std::string(noAttributes ? "no attributes\n" : "attributes\n") + outcome.out + "\n" +
                             readFile(directory.path / "HALYX.INI");
        if (write(result[1], report.data(), report.size()) < 0) _exit(78);
        _exit(outcome.status);
    }
    close(result[1]);
    std::string report;
    char block[4096];
    for (ssize_t n; (n = read(result[0], block, sizeof block)) > 0;) report.append(block, static_cast<size_t>(n));
    close(result[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no ramfs or mount namespace here";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
    EXPECT_EQ(report, std::string("no attributes\n\n") + sim::kExampleRewritten);
    // The directory under the mount was never written.
    EXPECT_TRUE(filesIn(directory.path).empty());
}

}  // namespace
}  // namespace zentor::e2e
