// A replace that did not end, as a run killed between its exchange of names and the end of its
// checks leaves it (here, a step of the protocol fails there), and the next run of the adapter,
// which finds the replace's record on the settings it read as it opens the swap file to write
// it, and finishes what was left.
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

// The next run as far as its open of the swap file for writing: the settings read and closed,
// as the run sequence reads them; then its files are given up. The answer of that open.
DosAnswer nextRunOpensTheSwapFile(bool onlyLooking = false) {
    LinuxPlatform next;
    if (onlyLooking) next.onlyLook();
    DosAnswer opened = next.openHandle("C:\\HALYX.INI", dos::kReadAccess);
    EXPECT_EQ(opened.error, 0);
    char buffer[512];
    while (next.readHandle(opened.value, buffer, sizeof buffer).value) {
    }
    EXPECT_EQ(next.closeHandle(opened.value).error, 0);
    DosAnswer swap = next.openHandle("C:\\ZENTOR.SWP", dos::kWriteAccess);
    if (!swap.failed()) next.closeHandle(swap.value);
    next.directory().release();
    return swap;
}

void saveIntoTheOldFile() { writeFile("ZENTOR.SWP", kSaved); }
// Two saves within a tick of the file system's clock bear the same time: the second is dated a
// second after the first, as one made later is.
void saveIntoTheOldFileThenTheSettings() {
    saveIntoTheOldFile();
    writeFile("HALYX.INI", "later\r\n");
    struct stat first;
    ASSERT_EQ(stat("ZENTOR.SWP", &first), 0);
    struct timespec later[2] = {first.st_mtim, first.st_mtim};
    later[1].tv_sec += 1;
    ASSERT_EQ(utimensat(AT_FDCWD, "HALYX.INI", later, 0), 0);
}

TEST(InterruptedReplace, TheNextRunPutsBackWhatTheExchangeTookOut) {
    if (!recordsKept()) GTEST_SKIP() << "this file system keeps no user attributes";
    struct Row {
        const char* what;
        StepIn stepIn;
        void (*afterwards)();  // what an engine does before the next run
        bool putBack;          // the next run puts a save back, and is refused
        const char* settings;  // what HALYX.INI then holds
        const char* swap;      // and ZENTOR.SWP
    } rows[] = {
        // The exchange took out an engine's save made just before it, and the undo did not happen.
        {"a save taken out, and no undo", {Step::Exchange, saveByRename, Step::ExchangeBack, EIO}, [] {}, true, "saved\r\n",
         "NEW\r\n"},
        // The replace stood; the old file is only left for the next run to remove.
        {"the replace stood, the old file left", {Step::RemoveOld, nullptr, Step::RemoveOld, EIO}, [] {}, false, "NEW\r\n",
         "read\r\n"},
        // An engine that waited for the old file's lock saved into it once the run was gone.
        {"the old file left, and saved into since", {Step::RemoveOld, nullptr, Step::RemoveOld, EIO}, saveIntoTheOldFile,
         true, "saved\r\n", "NEW\r\n"},
        // And then into the settings, which are the newer.
        {"the old file saved into, and the settings after it", {Step::RemoveOld, nullptr, Step::RemoveOld, EIO},
         saveIntoTheOldFileThenTheSettings, false, "later\r\n", "saved\r\n"},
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
        EXPECT_TRUE(hasRecord("HALYX.INI")) << "the state a killed run would leave";
        row.afterwards();
        std::map<std::string, std::string> before = filesIn(".");
        // A run that only looks gives the run's answer, and changes nothing.
        DosAnswer looked = nextRunOpensTheSwapFile(true);
        EXPECT_EQ(filesIn("."), before);
        DosAnswer opened = nextRunOpensTheSwapFile();
        for (const DosAnswer& answer : {looked, opened}) {
            EXPECT_EQ(answer.error, row.putBack ? dos::kAccessDenied : 0);
            EXPECT_EQ(answer.critical, dos::kNoCritical);
        }
        EXPECT_EQ(readFile("HALYX.INI"), row.settings);
        EXPECT_EQ(readFile("ZENTOR.SWP"), row.swap);
        EXPECT_FALSE(hasRecord("HALYX.INI"));
        // The run after that finds nothing left to finish.
        EXPECT_EQ(nextRunOpensTheSwapFile().error, 0);
        EXPECT_EQ(readFile("HALYX.INI"), row.settings);
    }
}

// A replace that ended leaves no record, and a swap file that a run leaves before its exchange is
// marked as a run's: never taken for an engine's save.
TEST(InterruptedReplace, OnlyAnUnfinishedReplaceLeavesARecord) {
    if (!recordsKept()) GTEST_SKIP() << "this file system keeps no user attributes";
    {
        ARun run;
        ASSERT_EQ(run.os.deleteEntry("C:\\HALYX.INI").error, 0);
        ASSERT_EQ(run.os.renameEntry("C:\\ZENTOR.SWP", "C:\\HALYX.INI").error, 0);
        EXPECT_FALSE(hasRecord("HALYX.INI"));
    }
    ARun failed;
    EXPECT_TRUE(hasRecord("ZENTOR.SWP"));
}

// A record is a user attribute, which the settings' owner may write: one is followed only for the
// name the run writes, and only to a file of the settings' owner that no run made.
TEST(InterruptedReplace, ARecordIsFollowedOnlyToAnEnginesSave) {
    if (!recordsKept()) GTEST_SKIP() << "this file system keeps no user attributes";
    struct Row {
        const char* what;
        const char* named;  // the swap file's name in the record
        bool othersFile;    // the file under the swap file's name is another user's
        bool runsFile;      // it carries a run's mark
    } rows[] = {
        {"another name than the swap file's", "NOTES.TXT", false, false},
        {"a file of another user", "ZENTOR.SWP", true, false},
        {"a swap file a run left", "ZENTOR.SWP", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.othersFile && geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
        StartedIn here;
        writeFile("HALYX.INI", kRead);
        writeFile("NOTES.TXT", "notes\r\n");
        writeFile("ZENTOR.SWP", kSaved);
        if (row.othersFile) ASSERT_EQ(chown("ZENTOR.SWP", 65534, 65534), 0);
        if (row.runsFile) ASSERT_EQ(setxattr("ZENTOR.SWP", kRecord, "made", 4, 0), 0);
        std::string record = std::string(row.named) + " 0 0 0 0 0";
        ASSERT_EQ(setxattr("HALYX.INI", kRecord, record.data(), record.size(), 0), 0);
        EXPECT_EQ(nextRunOpensTheSwapFile().error, 0);
        EXPECT_EQ(readFile("HALYX.INI"), kRead);
        EXPECT_EQ(readFile("NOTES.TXT"), "notes\r\n");
        EXPECT_EQ(readFile("ZENTOR.SWP"), kSaved);
    }
}

}  // namespace
}  // namespace zentor::e2e
