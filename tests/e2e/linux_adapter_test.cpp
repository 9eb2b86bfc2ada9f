// The Linux adapter on its own, in a directory of its own: what no run of the program can be
// made to show on time, such as another program saving the settings between two calls.
#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e/run_zentor.h"
#include "host/linux_platform.h"

namespace zentor::e2e {
namespace {

namespace fs = std::filesystem;

// The adapter takes the directory it is started in as drive C: and holds it for the run, so
// each case has a directory of its own and is started in it.
struct StartedIn {
    TempDirectory directory;
    fs::path before = fs::current_path();
    StartedIn() { fs::current_path(directory.path); }
    ~StartedIn() { fs::current_path(before); }
};

// Reads the file whole through the adapter, as the program reads its settings.
void readThrough(LinuxPlatform& os, const char* dosPath) {
    DosAnswer opened = os.openHandle(dosPath, dos::kReadAccess);
    ASSERT_EQ(opened.error, 0);
    char buffer[512];
    while (os.readHandle(opened.value, buffer, sizeof buffer).value) {
    }
    ASSERT_EQ(os.closeHandle(opened.value).error, 0);
}

// A settings file saved by another program after this run read it is not deleted: the rewrite
// of what was read would take the place of what was saved.
TEST(LinuxAdapter, AFileSavedSinceItWasReadIsNotDeleted) {
    struct Row {
        const char* name;
        void (*save)();
        bool refused;
    } rows[] = {
        {"left alone", [] {}, false},
        {"written in place", [] { writeFile("HALYX.INI", "saved\r\n"); }, true},
        {"saved under another name and renamed",
         [] {
             writeFile("NEW", "saved\r\n");
             fs::rename("NEW", "HALYX.INI");
         },
         true},
        // Changed all the same, and refusing costs only an hour.
        {"given another mode", [] { fs::permissions("HALYX.INI", fs::perms(0600)); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StartedIn here;
        writeFile("HALYX.INI", "read\r\n");
        LinuxPlatform os;
        readThrough(os, "C:\\HALYX.INI");
        row.save();
        DosAnswer deleted = os.deleteEntry("C:\\HALYX.INI");
        if (row.refused) {
            EXPECT_EQ(deleted.error, dos::kAccessDenied);
            EXPECT_EQ(os.extendedError(), dos::kSharingViolation);
            EXPECT_TRUE(fs::exists("HALYX.INI"));
        } else {
            EXPECT_EQ(deleted.error, 0);
            EXPECT_FALSE(fs::exists("HALYX.INI"));
        }
    }
}

}  // namespace
}  // namespace zentor::e2e
