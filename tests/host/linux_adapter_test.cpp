// The Linux adapter on its own, in a directory of its own: the states of the replace protocol,
// with another program stepping in between two of its calls, a call failing, or a signal coming.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/adapter_run.h"

namespace zentor::e2e {
namespace {

namespace fs = std::filesystem;

// A settings file saved by another program after this run read it is not deleted: the rewrite
// of what was read would take the place of what was saved.
TEST(LinuxAdapter, AFileSavedSinceItWasReadIsNotReplaced) {
    struct Row {
        const char* name;
        void (*save)();
        bool refused;
    } rows[] = {
        {"left alone", [] {}, false},
        {"written in place", saveInPlace, true},
        {"saved under another name and renamed", saveByRename, true},
        // Changed all the same, and refusing costs only an hour.
        {"given another mode", [] { fs::permissions("HALYX.INI", fs::perms(0600)); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ARun run;
        std::string before = readFile("HALYX.INI");
        row.save();
        std::string saved = readFile("HALYX.INI");
        DosAnswer deleted = run.os.deleteEntry("C:\\HALYX.INI");
        if (row.refused) {
            EXPECT_EQ(deleted.error, dos::kAccessDenied);
            EXPECT_EQ(run.os.extendedError(), dos::kSharingViolation);
            EXPECT_EQ(readFile("HALYX.INI"), saved);
        } else {
            EXPECT_EQ(deleted.error, 0);
            EXPECT_EQ(run.os.renameEntry("C:\\ZENTOR.SWP", "C:\\HALYX.INI").error, 0);
            EXPECT_EQ(readFile("HALYX.INI"), kNew);
            EXPECT_FALSE(fs::exists("ZENTOR.SWP"));
        }
    }
}

// The delete only holds the file; what the rename then finds decides what stays. In every row
// the settings' name holds a whole file: the old one, the new one or another program's save.
TEST(LinuxAdapter, TheReplaceEndsInOneOfItsStates) {
    constexpr uint8_t kNoCritical = dos::kNoCritical;
    constexpr uint8_t kDevice = dos::kGeneralFailure;
    constexpr uint16_t kDenied = dos::kAccessDenied;
    constexpr uint16_t kInt24 = dos::kFailOnInt24;
    struct Row {
        const char* name;
        StepIn stepIn;
        uint16_t error;  // of the rename
        uint8_t critical;
        const char* settings;  // what HALYX.INI then holds
        const char* swap;      // what ZENTOR.SWP holds; nullptr for no file
    } rows[] = {
        {"exchanged and checked", {Step::Commit, nullptr, Step::Commit, 0}, 0, kNoCritical, "NEW\r\n", nullptr},
        {"the exchange fails", {Step::Exchange, nullptr, Step::Exchange, EIO}, kInt24, kDevice, "read\r\n", "NEW\r\n"},
        {"no exchange on this file system", {Step::Exchange, nullptr, Step::Exchange, EINVAL}, 0, kNoCritical, "NEW\r\n",
         nullptr},
        {"saved by rename before the exchange: swapped back", {Step::Exchange, saveByRename, Step::Exchange, 0}, kDenied,
         kNoCritical, "saved\r\n", "NEW\r\n"},
        {"saved in place before the exchange: swapped back", {Step::Exchange, saveInPlace, Step::Exchange, 0}, kDenied,
         kNoCritical, "SAVED\r", "NEW\r\n"},
        {"saved by rename, no exchange", {Step::Exchange, saveByRename, Step::Exchange, EINVAL}, kDenied, kNoCritical,
         "saved\r\n", "NEW\r\n"},
        {"the swap file replaced before the rename", {Step::Hold, replaceTheSwapFile, Step::Hold, 0}, dos::kFileNotFound,
         kNoCritical, "read\r\n", "other\r\n"},
        {"giving the settings' attributes fails", {Step::Give, nullptr, Step::Give, EIO}, kInt24, kDevice, "read\r\n",
         "NEW\r\n"},
        {"the swap file replaced while it is given its mode", {Step::Give, replaceTheSwapFile, Step::Give, 0},
         dos::kFileNotFound, kNoCritical, "read\r\n", "other\r\n"},
        // What was under the swap file's name at the exchange is taken for a newer save.
        {"the swap file replaced at the exchange", {Step::Exchange, replaceTheSwapFile, Step::Exchange, 0}, kDenied,
         kNoCritical, "other\r\n", "read\r\n"},
        // Swapped back, the newer save would go to the swap file's name, which the next run removes.
        {"a save before the exchange and a newer one after it",
         {Step::Exchange, saveByRename, Step::Exchange, 0, Step::Verify, saveNewerByRename}, kDenied, kNoCritical,
         "newer\r\n", "saved\r\n"},
        // Taken out by the undo, the newer save would go to the swap file's name, which the next
        // run removes: it is put back, and the older one stays under the swap file's name.
        {"a save before the exchange and a newer one just before the undo",
         {Step::Exchange, saveByRename, Step::Exchange, 0, Step::ExchangeBack, saveNewerByRename}, kDenied, kNoCritical,
         "newer\r\n", "saved\r\n"},
        {"swapping back fails", {Step::Exchange, saveByRename, Step::ExchangeBack, EIO}, kInt24, kDevice, "NEW\r\n",
         "saved\r\n"},
        {"the old file cannot be removed", {Step::RemoveOld, nullptr, Step::RemoveOld, EIO}, kInt24, kDevice, "NEW\r\n",
         "read\r\n"},
        {"the directory cannot be committed", {Step::Commit, nullptr, Step::Commit, EIO}, kInt24, kDevice, "NEW\r\n",
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ARun run;
        Hooked hooked(&row.stepIn);
        ASSERT_EQ(run.os.deleteEntry("C:\\HALYX.INI").error, 0);
        DosAnswer renamed = run.os.renameEntry("C:\\ZENTOR.SWP", "C:\\HALYX.INI");
        EXPECT_EQ(renamed.error, row.error);
        EXPECT_EQ(renamed.critical, row.critical);
        EXPECT_EQ(readFile("HALYX.INI"), row.settings);
        if (row.swap) EXPECT_EQ(readFile("ZENTOR.SWP"), row.swap);
        else EXPECT_FALSE(fs::exists("ZENTOR.SWP"));
        // What another program put in the swap file's place is given nothing of the settings.
        if (row.stepIn.act == replaceTheSwapFile)
            for (const char* name : {"HALYX.INI", "ZENTOR.SWP"})
                if (readFile(name) == "other\r\n") EXPECT_EQ(fs::status(name).permissions(), fs::perms(0604));
        if (row.error == 0) EXPECT_EQ(fs::status("HALYX.INI").permissions(), fs::perms(0640));
        // Where the run's file did not take the settings' name, what it was given is taken back.
        if (row.swap && readFile("ZENTOR.SWP") == kNew) EXPECT_EQ(fs::status("ZENTOR.SWP").permissions(), fs::perms(0600));
    }
}

// A process that reads the old file waits for no lock, and the replace stands: whether it has the
// file open when the run looks for waiters, so that the run cannot have the file alone and reads
// the kernel's list of locks, or opens it in the moment the run makes sure of that, and so waits
// for the run, which is told of it by a signal that must not end the run.
TEST(LinuxAdapter, AProcessReadingTheOldFileDoesNotStopTheReplace) {
    // Without leases the run always reads the list of locks, as the other cases show.
    if (!leasesGranted()) GTEST_SKIP() << "no leases are granted here";
    static pid_t reader = -1;
    static int hold[2];  // the reader keeps the file open until this pipe is closed
    static int opened[2];  // and says on this one that it has opened it
    static bool alone = false;
    // Opens the old file, under the swap file's name since the exchange, in another process.
    static auto startReader = [](bool waitForOpen) {
        ASSERT_EQ(pipe(opened), 0);
        ASSERT_EQ(pipe(hold), 0);
        reader = fork();
        if (reader == 0) {
            for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd)
                if (fd != opened[1] && fd != hold[0]) close(fd);
            int fd = open("ZENTOR.SWP", O_RDONLY);
            char byte;
            _exit(fd >= 0 && write(opened[1], "o", 1) == 1 && read(hold[0], &byte, 1) == 0 ? 0 : 1);
        }
        close(opened[1]);
        close(hold[0]);
        char byte;
        if (waitForOpen) ASSERT_EQ(read(opened[0], &byte, 1), 1);
        // Otherwise its open waits for the lease to be given back, and the kernel lists the lease
        // as breaking.
        for (int i = 0; !waitForOpen && i < 2000 && readFile("/proc/locks").find("BREAKING") == std::string::npos; ++i)
            usleep(1000);
    };
    static auto leased = [] { alone = true; };
    struct Row {
        const char* name;
        StepIn stepIn;
        bool alone;  // the run was granted the file alone
    } rows[] = {
        {"no other process", {Step::Lease, leased, Step::Commit, 0}, true},
        {"open before the run looks", {Step::Verify, [] { startReader(true); }, Step::Commit, 0, Step::Lease, leased}, false},
        {"opened in the moment the run has it alone", {Step::Lease, [] { leased(), startReader(false); }, Step::Commit, 0},
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reader = -1;
        alone = false;
        {
            ARun run;
            Hooked hooked(&row.stepIn);
            ASSERT_EQ(run.os.deleteEntry("C:\\HALYX.INI").error, 0);
            EXPECT_EQ(run.os.renameEntry("C:\\ZENTOR.SWP", "C:\\HALYX.INI").error, 0);
            EXPECT_EQ(alone, row.alone);
            EXPECT_EQ(readFile("HALYX.INI"), kNew);
            EXPECT_FALSE(fs::exists("ZENTOR.SWP"));
        }
        if (reader > 0) {
            // An open that waited for the lease is made once it is given back.
            char byte;
            if (row.alone) EXPECT_EQ(read(opened[0], &byte, 1), 1);
            close(opened[0]);
            close(hold[1]);
            int status = -1;
            ASSERT_EQ(waitpid(reader, &status, 0), reader);
            EXPECT_EQ(status, 0);
        }
    }
}

TEST(LinuxAdapter, ADeleteWithNoRenameAfterItIsNotMade) {
    ARun run;
    ASSERT_EQ(run.os.deleteEntry("C:\\HALYX.INI").error, 0);
    // The run ends here, as a failure between the delete and the rename ends it.
    run.os.directory().release();
    EXPECT_EQ(readFile("HALYX.INI"), kRead);
    EXPECT_EQ(readFile("ZENTOR.SWP"), kNew);
}

TEST(LinuxAdapter, AnotherChangeToTheDirectoryCarriesADeleteOut) {
    ARun run;
    ASSERT_EQ(run.os.deleteEntry("C:\\HALYX.INI").error, 0);
    DosAnswer created = run.os.createHandle("C:\\OTHER.TXT", dos::kNormal);
    ASSERT_EQ(created.error, 0);
    EXPECT_EQ(run.os.closeHandle(created.value).error, 0);
    EXPECT_FALSE(fs::exists("HALYX.INI"));
    EXPECT_EQ(run.os.renameEntry("C:\\ZENTOR.SWP", "C:\\HALYX.INI").error, 0);
    EXPECT_EQ(readFile("HALYX.INI"), kNew);
}

// The last failure is that of the last service about a file, with the file: a failing call, an
// answer made without one, or none at all after a read, about which the run may raise its own.
TEST(LinuxAdapter, TheLastFailureIsAboutTheLastFileServed) {
    struct Row {
        const char* what;
        void (*services)(LinuxPlatform& os);
        int error;
        HostCall during;
        const char* file;
    } rows[] = {
        {"a file that is not there",
         [](LinuxPlatform& os) { EXPECT_EQ(os.openHandle("C:\\ZENTOR.INI", dos::kReadAccess).error, dos::kFileNotFound); },
         ENOENT, HostCall::Open, "ZENTOR.INI"},
        {"a read after a failure about another file",
         [](LinuxPlatform& os) {
             DosAnswer settings = os.openHandle("C:\\HALYX.INI", dos::kReadAccess);
             os.openHandle("C:\\ZENTOR.INI", dos::kReadAccess);
             char buffer[16];
             EXPECT_EQ(os.readHandle(settings.value, buffer, sizeof buffer).error, 0);
         },
         0, HostCall::Any, "HALYX.INI"},
        {"a read after the swap file is made",
         [](LinuxPlatform& os) {
             DosAnswer settings = os.openHandle("C:\\HALYX.INI", dos::kReadAccess);
             os.createHandle("C:\\ZENTOR.SWP", dos::kNormal);
             char buffer[16];
             EXPECT_EQ(os.readHandle(settings.value, buffer, sizeof buffer).error, 0);
         },
         0, HostCall::Any, "HALYX.INI"},
        {"a file that another process holds locked for writing",
         [](LinuxPlatform& os) {
             int held = open("HALYX.INI", O_RDONLY);
             pid_t holder = fork();
             if (holder == 0) {
                 flock(held, LOCK_EX);
                 pause();
                 _exit(0);
             }
             // The lock is the child's once it holds it: the open is refused from then on.
             while (os.openHandle("C:\\HALYX.INI", dos::kReadAccess).error == 0) usleep(1000);
             kill(holder, SIGKILL);
             waitpid(holder, nullptr, 0);
             close(held);
         },
         0, HostCall::Any, "HALYX.INI"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        StartedIn here;
        writeFile("HALYX.INI", kRead);
        LinuxPlatform os;
        row.services(os);
        const LinuxPlatform::LastFailure& last = os.lastFailure();
        EXPECT_EQ(last.failed.error, row.error);
        EXPECT_EQ(last.failed.during, row.during);
        EXPECT_STREQ(last.file.text, row.file);
        os.directory().release();
    }
}

// A signal that would end the run is held from the delete until the report is out, whichever
// step of the replace it comes at.
volatile sig_atomic_t terminated = 0;
TEST(LinuxAdapter, AnEndingSignalWaitsForTheReport) {
    struct sigaction noted {};
    noted.sa_handler = [](int) { terminated = 1; };
    struct sigaction before {};
    sigaction(SIGTERM, &noted, &before);
    for (Step step : {Step::Give, Step::Exchange, Step::Verify, Step::RemoveOld, Step::Commit}) {
        SCOPED_TRACE(static_cast<int>(step));
        ARun run;
        StepIn stepIn{step, [] { raise(SIGTERM); }, Step::Commit, step == Step::Commit ? EIO : 0};
        Hooked hooked(&stepIn);
        terminated = 0;
        ASSERT_EQ(run.os.deleteEntry("C:\\HALYX.INI").error, 0);
        run.os.renameEntry("C:\\ZENTOR.SWP", "C:\\HALYX.INI");
        EXPECT_EQ(terminated, 0) << "the signal ended the replace";
        run.os.directory().releaseSignals();
        EXPECT_EQ(terminated, 1) << "the signal was lost";
    }
    sigaction(SIGTERM, &before, nullptr);
}

}  // namespace
}  // namespace zentor::e2e
