// A replace that did not end, as a run killed between its exchange of names and the end of its
// checks leaves it (here, a step of the protocol fails there), and the next run of the adapter,
// which finds the replace's record as it opens the settings and finishes what was left.
#include <sys/xattr.h>

#include "host/adapter_run.h"

namespace zentor::e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kRecord[] = "user.zentor.replaces";

bool recordsKept() {
    TempDirectory directory;
    writeFile(directory.path / "FILE", kRead);
    return setxattr((directory.path / "FILE").c_str(), kRecord, "x", 1, 0) == 0;
}

bool hasRecord(const char* name) { return getxattr(name, kRecord, nullptr, 0) >= 0; }

// The next run's reading of the settings, as the run sequence reads them; its files then closed.
std::string readByNextRun() {
    LinuxPlatform next;
    std::string bytes;
    DosAnswer opened = next.openHandle("C:\\HALYX.INI", dos::kReadAccess);
    EXPECT_EQ(opened.error, 0);
    char buffer[512];
    for (DosAnswer got; (got = next.readHandle(opened.value, buffer, sizeof buffer)).value;) bytes.append(buffer, got.value);
    EXPECT_EQ(next.closeHandle(opened.value).error, 0);
    next.directory().release();
    return bytes;
}

void saveIntoTheOldFile() { writeFile("ZENTOR.SWP", kSaved); }

TEST(InterruptedReplace, TheNextRunPutsBackWhatTheExchangeTookOut) {
    if (!recordsKept()) GTEST_SKIP() << "this file system keeps no user attributes";
    struct Row {
        const char* what;
        StepIn stepIn;
        void (*afterwards)();   // what an engine does before the next run
        const char* settings;  // what the next run reads
        const char* swap;      // what is then under the swap file's name
    } rows[] = {
        // The exchange took out an engine's save made just before it, and the undo did not happen.
        {"a save taken out, and no undo", {Step::Exchange, saveByRename, Step::ExchangeBack, EIO}, [] {}, "saved\r\n",
         "NEW\r\n"},
        // The replace stood; the old file is only left for the next run to remove.
        {"the replace stood, the old file left", {Step::RemoveOld, nullptr, Step::RemoveOld, EIO}, [] {}, "NEW\r\n",
         "read\r\n"},
        // An engine that waited for the old file's lock saved into it once the run was gone.
        {"the old file left, and saved into since", {Step::RemoveOld, nullptr, Step::RemoveOld, EIO}, saveIntoTheOldFile,
         "saved\r\n", "NEW\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ARun run;
        {
            Hooked hooked(&row.stepIn);
            ASSERT_EQ(run.os.deleteEntry("C:\\HALYX.INI").error, 0);
            EXPECT_NE(run.os.renameEntry("C:\\ZENTOR.SWP", "C:\\HALYX.INI").error, 0);
        }
        run.os.directory().release();
        run.os.directory().releaseSignals();
        EXPECT_EQ(readFile("HALYX.INI"), kNew) << "the state a killed run would leave";
        EXPECT_TRUE(hasRecord("HALYX.INI"));
        row.afterwards();
        EXPECT_EQ(readByNextRun(), row.settings);
        EXPECT_EQ(readFile("HALYX.INI"), row.settings);
        EXPECT_EQ(readFile("ZENTOR.SWP"), row.swap);
        EXPECT_FALSE(hasRecord("HALYX.INI"));
    }
}

// A replace that ended leaves no record; one that the settings' owner wrote is taken for a record
// only where it names a name this run has not read: the schedule stays where it is.
TEST(InterruptedReplace, OnlyAnUnfinishedReplaceLeavesARecord) {
    if (!recordsKept()) GTEST_SKIP() << "this file system keeps no user attributes";
    {
        ARun run;
        ASSERT_EQ(run.os.deleteEntry("C:\\HALYX.INI").error, 0);
        ASSERT_EQ(run.os.renameEntry("C:\\ZENTOR.SWP", "C:\\HALYX.INI").error, 0);
        EXPECT_FALSE(hasRecord("HALYX.INI"));
    }
    StartedIn here;
    writeFile("ZENTOR.INI", "0041\r\n");
    writeFile("HALYX.INI", kRead);
    const char forged[] = "ZENTOR.INI 0 0 0 0 0";
    ASSERT_EQ(setxattr("HALYX.INI", kRecord, forged, sizeof forged - 1, 0), 0);
    LinuxPlatform os;
    DosAnswer schedule = os.openHandle("C:\\ZENTOR.INI", dos::kReadAccess);
    ASSERT_EQ(schedule.error, 0);
    EXPECT_EQ(os.closeHandle(schedule.value).error, 0);
    DosAnswer settings = os.openHandle("C:\\HALYX.INI", dos::kReadAccess);
    ASSERT_EQ(settings.error, 0);
    EXPECT_EQ(os.closeHandle(settings.value).error, 0);
    os.directory().release();
    EXPECT_EQ(readFile("ZENTOR.INI"), "0041\r\n");
    EXPECT_EQ(readFile("HALYX.INI"), kRead);
}

}  // namespace
}  // namespace zentor::e2e
