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

// A replace that ended leaves no record.
TEST(InterruptedReplace, AFinishedReplaceLeavesNoRecord) {
    if (!recordsKept()) GTEST_SKIP() << "this file system keeps no user attributes";
    ARun run;
    ASSERT_EQ(run.os.deleteEntry("C:\\HALYX.INI").error, 0);
    ASSERT_EQ(run.os.renameEntry("C:\\ZENTOR.SWP", "C:\\HALYX.INI").error, 0);
    EXPECT_FALSE(hasRecord("HALYX.INI"));
}

// A record is a user attribute, which the settings' owner may write: one that names a file the
// run has read (the schedule), or a file of another owner than the settings', is not followed;
// and a run that only looks follows none, and changes nothing.
TEST(InterruptedReplace, ARecordNamesOnlyWhatAnEngineCouldHaveSaved) {
    if (!recordsKept()) GTEST_SKIP() << "this file system keeps no user attributes";
    struct Row {
        const char* what;
        const char* named;  // the swap file's name in the record
        bool othersFile;    // the file under that name is another user's
        bool onlyLooking;
    } rows[] = {
        {"the schedule, which the run read", "ZENTOR.INI", false, false},
        {"a file of another user", "NOTES.TXT", true, false},
        {"a run that only looks", "ZENTOR.SWP", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.othersFile && geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
        StartedIn here;
        writeFile("ZENTOR.INI", "0041\r\n");
        writeFile("HALYX.INI", kRead);
        if (!fs::exists(row.named)) writeFile(row.named, kSaved);
        if (row.othersFile) ASSERT_EQ(chown(row.named, 65534, 65534), 0);
        const std::string named = readFile(row.named);
        std::string record = std::string(row.named) + " 0 0 0 0 0";
        ASSERT_EQ(setxattr("HALYX.INI", kRecord, record.data(), record.size(), 0), 0);
        LinuxPlatform os;
        if (row.onlyLooking) os.onlyLook();
        for (const char* name : {"C:\\ZENTOR.INI", "C:\\HALYX.INI"}) {
            DosAnswer opened = os.openHandle(name, dos::kReadAccess);
            ASSERT_EQ(opened.error, 0);
            EXPECT_EQ(os.closeHandle(opened.value).error, 0);
        }
        os.directory().release();
        EXPECT_EQ(readFile("HALYX.INI"), kRead);
        EXPECT_EQ(readFile(row.named), named);
        EXPECT_EQ(hasRecord("HALYX.INI"), row.onlyLooking);
    }
}

}  // namespace
}  // namespace zentor::e2e
