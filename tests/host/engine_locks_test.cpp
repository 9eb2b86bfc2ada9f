// Engines that lock their settings, with each kind of lock Linux programs take, against the Linux
// adapter's replace: a lock another holds at the delete refuses it; an engine that waits for a
// lock, or has the old file open to write into it, after the exchange has it undone, and its save
// lands in the settings once the run is done. And a locking engine on a file system whose clock
// is coarse saves nothing that the run cannot see.
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>

#include <iostream>

#include "host/adapter_run.h"
#include "support/lock_kinds.h"

namespace zentor::e2e {
namespace {

namespace fs = std::filesystem;

using Kind = LockKind;

// The engine's save, written where it has its file open.
int saveInto(int fd) {
    return ftruncate(fd, 0) == 0 && pwrite(fd, kSaved.data(), kSaved.size(), 0) == static_cast<ssize_t>(kSaved.size()) ? 0 : 3;
}

// The row under way, for the parts the engine plays, which are plain functions.
Kind kind = Kind::Flock;

TEST(EngineLocks, ALockAnotherHoldsRefusesTheDelete) {
    struct Row {
        const char* what;
        Kind kind;
        bool locks;
    } rows[] = {
        {"no lock", Kind::Flock, false},
        {"a shared flock", Kind::Flock, true},
        {"a POSIX read lock", Kind::Posix, true},
        {"an open file's read lock", Kind::OpenFile, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        kind = row.kind;
        ARun run;
        // A reader of the settings under a lock, which the run's own shared locks let in.
        Engine reader(row.locks ? [](int go, int say) {
            int fd = open("HALYX.INI", O_RDONLY);
            if (fd < 0 || lockWith(fd, kind, false, false) != 0 || write(say, "l", 1) != 1) return 1;
            char byte;
            return read(go, &byte, 1) == 0 ? 0 : 2;
        } : [](int, int say) { return write(say, "n", 1) == 1 ? 0 : 1; });
        ASSERT_TRUE(reader.heard());
        DosAnswer deleted = run.os.deleteEntry("C:\\HALYX.INI");
        if (row.locks) {
            EXPECT_EQ(deleted.error, dos::kAccessDenied);
            EXPECT_EQ(run.os.extendedError(), dos::kSharingViolation);
        } else {
            EXPECT_EQ(deleted.error, 0);
        }
        EXPECT_EQ(reader.finish(), 0);
        EXPECT_EQ(readFile("HALYX.INI"), kRead);
    }
}

// The engine of a row, started once the exchange is made (or, for one that opens the file before
// it, just before), and what it has done by the time the test goes on.
struct Saver {
    int (*part)(int go, int say);
    const char* waitsOn;  // the name of the file it waits for a lock on, which the kernel lists
};
Engine* saver = nullptr;
const Saver* saving = nullptr;
void startSaver() {
    static Engine* started = nullptr;
    delete started;
    started = saver = new Engine(saving->part);
    ASSERT_TRUE(saver->heard()) << "the engine did not open the file";
    if (saving->waitsOn) ASSERT_TRUE(waiterListed(saving->waitsOn)) << "the engine is not listed as a waiter";
}

TEST(EngineLocks, AWriterOrAWaiterKeepsItsSave) {
    struct Row {
        const char* what;
        Saver saver;
        Step startAt;
    } rows[] = {
        // The old file is under the swap file's name since the exchange.
        {"an flock waited for on the file opened for reading",
         {[](int, int say) {
              int fd = open("ZENTOR.SWP", O_RDONLY);
              if (fd < 0 || write(say, "o", 1) != 1 || lockWith(fd, Kind::Flock, true, true) != 0) return 1;
              int writing = open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY);
              return writing < 0 ? 2 : saveInto(writing);
          },
          "ZENTOR.SWP"},
         Step::Verify},
        {"an flock waited for on the file opened for writing",
         {[](int, int say) {
              int fd = open("ZENTOR.SWP", O_RDWR);
              if (fd < 0 || write(say, "o", 1) != 1 || lockWith(fd, Kind::Flock, true, true) != 0) return 1;
              return saveInto(fd);
          },
          "ZENTOR.SWP"},
         Step::Verify},
        {"a POSIX write lock waited for",
         {[](int, int say) {
              int fd = open("ZENTOR.SWP", O_RDWR);
              if (fd < 0 || write(say, "o", 1) != 1 || lockWith(fd, Kind::Posix, true, true) != 0) return 1;
              return saveInto(fd);
          },
          "ZENTOR.SWP"},
         Step::Verify},
        {"an open file's write lock waited for",
         {[](int, int say) {
              int fd = open("ZENTOR.SWP", O_RDWR);
              if (fd < 0 || write(say, "o", 1) != 1 || lockWith(fd, Kind::OpenFile, true, true) != 0) return 1;
              return saveInto(fd);
          },
          "ZENTOR.SWP"},
         Step::Verify},
        // Opened under the settings' name before the exchange, and locked only later: no lock is
        // asked for yet when the run looks, only the open for writing tells.
        {"the file open for writing, before its lock",
         {[](int go, int say) {
              int fd = open("HALYX.INI", O_RDWR);
              char byte;
              if (fd < 0 || write(say, "o", 1) != 1 || read(go, &byte, 1) != 0) return 1;
              if (lockWith(fd, Kind::Flock, true, true) != 0) return 2;
              return saveInto(fd);
          },
          nullptr},
         Step::Exchange},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A writer that has not locked yet is seen by the leases alone.
        if (!row.saver.waitsOn && !leasesGranted()) {
            std::cout << "left out: " << row.what << ", where no leases are granted\n";
            continue;
        }
        saving = &row.saver;
        ARun run;
        StepIn stepIn{row.startAt, startSaver, Step::Commit, 0};
        Hooked hooked(&stepIn);
        ASSERT_EQ(run.os.deleteEntry("C:\\HALYX.INI").error, 0);
        EXPECT_EQ(run.os.renameEntry("C:\\ZENTOR.SWP", "C:\\HALYX.INI").error, dos::kAccessDenied);
        // The run is done with the files: the engine gets its lock.
        run.os.directory().release();
        ASSERT_NE(saver, nullptr);
        EXPECT_EQ(saver->finish(), 0);
        EXPECT_EQ(readFile("HALYX.INI"), kSaved);
        EXPECT_EQ(readFile("ZENTOR.SWP"), kNew);
    }
}

// ramfs stamps a file with the clock's last tick, so that a save of the same length in the same
// tick leaves size and times as they were. An engine that saves in place under a lock waits for
// the run's shared locks from its reading on, and the run sees it waiting; it then saves into the
// settings. In a mount namespace of a child's own, which goes with the child.
TEST(EngineLocks, ALockingEngineSavesNothingTheRunCannotSee) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    TempDirectory directory;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("ramfs", directory.path.c_str(), "ramfs", 0, nullptr) != 0)
            _exit(77);
        fs::current_path(directory.path);
        int outcome = 0;
        {
            ARun run;
            static Saver sameLength{[](int, int say) {
                                        int fd = open("HALYX.INI", O_RDWR);
                                        if (fd < 0 || write(say, "o", 1) != 1 || lockWith(fd, Kind::Flock, true, true) != 0)
                                            return 1;
                                        // As long as what the run read, and so seen by nothing but its lock.
                                        return pwrite(fd, "READ\r\n", 6, 0) == 6 ? 0 : 3;
                                    },
                                    "HALYX.INI"};
            saving = &sameLength;
            StepIn stepIn{Step::Hold, startSaver, Step::Commit, 0};
            Hooked hooked(&stepIn);
            DosAnswer deleted = run.os.deleteEntry("C:\\HALYX.INI");
            DosAnswer renamed = run.os.renameEntry("C:\\ZENTOR.SWP", "C:\\HALYX.INI");
            run.os.directory().release();
            outcome = saver && saver->finish() == 0 ? 0 : 10;
            if (deleted.error != 0) outcome += 1;
            if (renamed.error != dos::kAccessDenied) outcome += 2;
            if (readFile("HALYX.INI") != "READ\r\n") outcome += 4;
        }
        fs::current_path("/");
        _exit(outcome);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no ramfs or mount namespace here";
    // 1: the delete was refused; 2: the rename was not undone; 4: the engine's save is lost.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace zentor::e2e
