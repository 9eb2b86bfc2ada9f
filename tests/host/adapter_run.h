// What the tests of the Linux adapter share: a run of the adapter's file services up to the
// delete, in a directory of its own, what an engine does meanwhile, and the hook by which a test
// steps into the replace protocol between two of its calls.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "e2e/run_zentor.h"
#include "host/linux_platform.h"

namespace zentor::e2e {

inline const std::string kRead = "read\r\n";
inline const std::string kNew = "NEW\r\n";
inline const std::string kSaved = "saved\r\n";

// The adapter takes the directory it is started in as drive C: and holds it for the run, so
// each case has a directory of its own and is started in it.
struct StartedIn {
    TempDirectory directory;
    std::filesystem::path before = std::filesystem::current_path();
    StartedIn() { std::filesystem::current_path(directory.path); }
    ~StartedIn() { std::filesystem::current_path(before); }
};

// What an engine does to its settings while the run is between two steps.
inline void saveByRename() {
    writeFile("HALYX.NEW", kSaved);
    std::filesystem::rename("HALYX.NEW", "HALYX.INI");
}
inline void saveNewerByRename() {
    writeFile("HALYX.NEW", "newer\r\n");
    std::filesystem::rename("HALYX.NEW", "HALYX.INI");
}
inline void saveInPlace() {
    int fd = open("HALYX.INI", O_WRONLY);
    ASSERT_EQ(pwrite(fd, "SAVED\r", 6, 0), 6);
    close(fd);
}
inline void replaceTheSwapFile() {
    writeFile("OTHER", "other\r\n");
    std::filesystem::permissions("OTHER", std::filesystem::perms(0604));
    std::filesystem::rename("OTHER", "ZENTOR.SWP");
}

// The program's file services up to the delete: the settings read, the swap file made and written.
struct ARun {
    StartedIn here;
    LinuxPlatform os;
    ARun() {
        writeFile("HALYX.INI", kRead);
        std::filesystem::permissions("HALYX.INI", std::filesystem::perms(0640));
        DosAnswer opened = os.openHandle("C:\\HALYX.INI", dos::kReadAccess);
        EXPECT_EQ(opened.error, 0);
        char buffer[512];
        while (os.readHandle(opened.value, buffer, sizeof buffer).value) {
        }
        EXPECT_EQ(os.closeHandle(opened.value).error, 0);
        EXPECT_EQ(os.openHandle("C:\\ZENTOR.SWP", dos::kWriteAccess).error, dos::kFileNotFound);
        DosAnswer created = os.createHandle("C:\\ZENTOR.SWP", dos::kNormal);
        EXPECT_EQ(os.closeHandle(created.value).error, 0);
        DosAnswer swap = os.openHandle("C:\\ZENTOR.SWP", dos::kWriteAccess);
        EXPECT_EQ(os.writeHandle(swap.value, "", 0).error, 0);
        EXPECT_EQ(os.writeHandle(swap.value, kNew.data(), static_cast<uint16_t>(kNew.size())).value, kNew.size());
        EXPECT_EQ(os.closeHandle(swap.value).error, 0);
    }
    // The signals held by a replace are let through again, as a report would, for the next case.
    ~ARun() {
        os.directory().release();
        os.directory().releaseSignals();
    }
};

// The hook a row puts into the protocol: at one step another program does its part (and at a
// later one, perhaps, again), and one step fails with an errno.
struct StepIn {
    Step actAt;
    void (*act)();
    Step failAt;
    int error;
    Step againAt = Step::Make;
    void (*again)() = nullptr;
};
inline const StepIn* stepIn = nullptr;
inline int atStep(Step step) {
    if (!stepIn) return 0;
    if (step == stepIn->actAt && stepIn->act) stepIn->act();
    if (step == stepIn->againAt && stepIn->again) stepIn->again();
    return step == stepIn->failAt ? stepIn->error : 0;
}
struct Hooked {
    explicit Hooked(const StepIn* row) {
        stepIn = row;
        HeldDirectory::testStep = atStep;
    }
    ~Hooked() {
        HeldDirectory::testStep = nullptr;
        stepIn = nullptr;
    }
};

// Another process, an engine, running `part` with the reading end of a pipe that the test closes
// to let it go on, and the writing end of one on which it says where it is; it closes every other
// descriptor first, so that it shares no lock of the run's. Its status is part's.
struct Engine {
    pid_t pid = -1;
    int says = -1;
    int go = -1;
    explicit Engine(int (*part)(int go, int say)) {
        int told[2];
        int going[2];
        if (pipe(told) != 0 || pipe(going) != 0) return;
        pid = fork();
        if (pid == 0) {
            for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd)
                if (fd != told[1] && fd != going[0]) close(fd);
            _exit(part(going[0], told[1]));
        }
        close(told[1]);
        close(going[0]);
        says = told[0];
        go = going[1];
    }
    // Waits for the engine's word (one byte); false when it ended without a word.
    bool heard() {
        char byte;
        return read(says, &byte, 1) == 1;
    }
    void letGo() {
        if (go >= 0) close(go);
        go = -1;
    }
    int finish() {
        letGo();
        int status = -1;
        if (pid > 0 && waitpid(pid, &status, 0) != pid) status = -1;
        if (says >= 0) close(says);
        pid = -1;
        says = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ~Engine() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            finish();
        }
    }
};

// Whether the kernel lists a process waiting for a lock on the file, within a second or two.
inline bool waiterListed(const char* name) {
    struct stat st;
    if (stat(name, &st) != 0) return false;
    char file[48];
    snprintf(file, sizeof file, " %02x:%02x:%lu ", major(st.st_dev), minor(st.st_dev), static_cast<unsigned long>(st.st_ino));
    for (int i = 0; i < 2000; ++i) {
        std::string locks = readFile("/proc/locks");
        for (size_t at = 0, end; (end = locks.find('\n', at)) != std::string::npos; at = end + 1) {
            std::string line = locks.substr(at, end - at);
            if (line.find("-> ") != std::string::npos && line.find(file) != std::string::npos) return true;
        }
        usleep(1000);
    }
    return false;
}

// Whether this file system grants leases, by which the run tells who else has a file open.
inline bool leasesGranted() {
    TempDirectory directory;
    writeFile(directory.path / "FILE", kRead);
    int fd = open((directory.path / "FILE").c_str(), O_RDONLY);
    bool granted = fd >= 0 && fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
    if (fd >= 0) close(fd);
    return granted;
}

}  // namespace zentor::e2e
