// A soak of the real zentor against engines that keep saving their settings while it runs: in
// several directories, each with an engine of one kind (saving by rename, or in place under an
// flock, a POSIX record lock or an open file description's lock, each checking, once locked,
// that its file still has the name) and a reader opening the settings all the while, runs are
// started back to back, now and then two at once. Every save is numbered, so that a lost one
// shows: each engine checks, before it saves, that the file holds its last save, and each reader
// that it never sees a file torn, missing, or older than one it saw. One more directory has an
// engine that saves in place without a lock, which the README warns can lose saves: its losses
// are told but not counted, so that the soak is seen to catch them. A run that ran alone must leave what
// its end says (no swap file after 0, its own after a failure at the delete or the rename), and
// at the end one run more in each directory, alone, must rewrite the last save.
//
//   soak ZENTOR WORKDIR SECONDS
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/lock_kinds.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using zentor::LockKind;
using Clock = std::chrono::steady_clock;

enum class Kind : uint8_t { Rename, Flock, Posix, OpenFile, Unlocked };

struct KindRow {
    Kind kind;
    const char* name;
    bool counted;     // its losses fail the soak
    bool neverOlder;  // a reader never sees settings older than a save it saw
};

// An engine that saves by rename may, for a moment, have its newest save taken out by an undo
// and put back by the next exchange: a reader then sees the save before it, though none is lost.
constexpr KindRow kKinds[] = {
    {Kind::Rename, "by rename", true, false},
    {Kind::Flock, "in place under flock", true, true},
    {Kind::Posix, "in place under a POSIX lock", true, true},
    {Kind::OpenFile, "in place under an open file's lock", true, true},
    {Kind::Unlocked, "in place without a lock (unsafe)", false, false},
};
constexpr auto kReaderPause = std::chrono::microseconds(50);

constexpr int kDirectoriesOfEachKind = 2;
// While a replace of the run's is unfinished, the file it put in place carries this attribute:
// a reader that must not act on settings older than a save reads again.
constexpr char kReplacing[] = "user.zentor.replaces";
constexpr size_t kPadding = 40;  // lines, so that a save is more than one write of the run's

// The settings of save `n`: its number at the head and at the foot, so that a torn file shows.
std::string settingsOf(long n) {
    std::string text = "[Engine]\r\nSAVE=" + std::to_string(n) + "\r\nmaxmaxframe=7\r\n";
    for (size_t i = 0; i < kPadding; ++i) text += "Key" + std::to_string(i) + "=value\r\n";
    return text + "END=" + std::to_string(n) + "\r\n";
}

// The save number a file holds, or -1 where it is torn or none; the run's rewrite keeps it.
long saveIn(const std::string& text) {
    size_t head = text.find("SAVE=");
    size_t foot = text.rfind("END=");
    if (head == std::string::npos || foot == std::string::npos) return -1;
    long first = strtol(text.c_str() + head + 5, nullptr, 10);
    long last = strtol(text.c_str() + foot + 4, nullptr, 10);
    return first == last && text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0 ? first : -1;
}

std::string readAll(int fd) {
    std::string text;
    char block[4096];
    for (ssize_t n; (n = pread(fd, block, sizeof block, static_cast<off_t>(text.size()))) > 0;)
        text.append(block, static_cast<size_t>(n));
    return text;
}

bool replacing(int fd) { return fgetxattr(fd, kReplacing, nullptr, 0) >= 0; }

// The engine's kind of lock, for writing or reading, waited for; none where it saves by rename
// or without a lock.
int lockOfTheEngine(int fd, Kind kind, bool write) {
    if (kind == Kind::Rename || kind == Kind::Unlocked) return 0;
    LockKind lock = kind == Kind::Flock ? LockKind::Flock : kind == Kind::Posix ? LockKind::Posix : LockKind::OpenFile;
    return zentor::lockWith(fd, lock, write, true);
}

// What a child tells its parent at the end, through a pipe.
struct Tally {
    long saves = 0;
    long last = 0;    // the number of the last save
    long losses = 0;  // a save found replaced by an older one
    long reads = 0;
    long missing = 0;  // no file under the name
    long torn = 0;
    long older = 0;  // a file older than one read before, not being replaced
};

std::atomic<bool> stopping{false};

// One save of the engine's, number n + 1 after n; false when it found a later save lost.
bool saveOnce(Kind kind, long& n, Tally& tally) {
    if (kind == Kind::Rename) {
        long found = -1;
        for (;;) {
            int fd = open("HALYX.INI", O_RDONLY);
            if (fd < 0) return true;
            bool busy = replacing(fd);
            found = saveIn(readAll(fd));
            close(fd);
            if (!busy) break;
        }
        if (found != n) ++tally.losses;
        std::string next = settingsOf(n + 1);
        int fd = open("HALYX.NEW", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, next.data(), next.size()) != static_cast<ssize_t>(next.size())) return false;
        close(fd);
        if (rename("HALYX.NEW", "HALYX.INI") != 0) return false;
        n = found > n ? found + 1 : n + 1;
        tally.last = n;
        ++tally.saves;
        return true;
    }
    int fd = open("HALYX.INI", O_RDWR);
    if (fd < 0) return true;
    if (kind != Kind::Unlocked) {
        if (lockOfTheEngine(fd, kind, true) != 0) {
            close(fd);
            return true;
        }
        // Locked, the file must still be the one under the name: a replace may have given the
        // name another file meanwhile, and what is written into the old one goes nowhere.
        struct stat held;
        struct stat named;
        if (fstat(fd, &held) != 0 || stat("HALYX.INI", &named) != 0 || held.st_ino != named.st_ino) {
            close(fd);
            return true;
        }
    }
    long found = saveIn(readAll(fd));
    if (found != n) ++tally.losses;
    std::string next = settingsOf(n + 1);
    bool written = ftruncate(fd, 0) == 0 && pwrite(fd, next.data(), next.size(), 0) == static_cast<ssize_t>(next.size());
    close(fd);
    if (!written) return false;
    n = found > n ? found + 1 : n + 1;
    tally.last = n;
    ++tally.saves;
    return true;
}

[[noreturn]] void engine(Kind kind, int tell) {
    Tally tally;
    std::minstd_rand pause(static_cast<unsigned>(getpid()));
    for (long n = 0; !stopping;) {
        if (!saveOnce(kind, n, tally)) break;
        usleep(pause() % 2000);
    }
    if (write(tell, &tally, sizeof tally) != sizeof tally) _exit(1);
    _exit(0);
}

// Reads as the engine's own readers would: under a shared lock of its kind where it saves in
// place, which would otherwise show its save half made.
[[noreturn]] void reader(Kind kind, int tell) {
    Tally tally;
    long newest = -1;
    while (!stopping) {
        int fd = open("HALYX.INI", O_RDONLY);
        ++tally.reads;
        if (fd < 0) {
            ++tally.missing;
            continue;
        }
        if (lockOfTheEngine(fd, kind, false) != 0) {
            close(fd);
            continue;
        }
        bool busy = replacing(fd);
        long found = saveIn(readAll(fd));
        close(fd);
        if (found < 0) ++tally.torn;
        else if (!busy && found < newest) ++tally.older;
        else if (!busy) newest = found;
        std::this_thread::sleep_for(kReaderPause);
    }
    if (write(tell, &tally, sizeof tally) != sizeof tally) _exit(1);
    _exit(0);
}

struct Child {
    pid_t pid;
    int told;
};

Child startChild(const fs::path& directory, void (*body)(Kind, int), Kind kind) {
    int pipes[2];
    if (pipe(pipes) != 0) return {-1, -1};
    pid_t pid = fork();
    if (pid == 0) {
        close(pipes[0]);
        signal(SIGTERM, [](int) { stopping = true; });
        if (chdir(directory.c_str()) != 0) _exit(2);
        body(kind, pipes[1]);
    }
    close(pipes[1]);
    return {pid, pipes[0]};
}

Tally finishChild(const Child& child) {
    kill(child.pid, SIGTERM);
    Tally tally;
    if (read(child.told, &tally, sizeof tally) != sizeof tally) tally.losses = tally.missing = -1;
    close(child.told);
    waitpid(child.pid, nullptr, 0);
    return tally;
}

// A run of zentor in the directory: its status and what it printed.
struct Ran {
    int status;
    std::string out;
};

pid_t startRun(const std::string& zentor, const fs::path& directory, int& out) {
    int pipes[2];
    if (pipe(pipes) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipes[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipes[0]);
    posix_spawn_file_actions_addclose(&actions, pipes[1]);
    char* argv[] = {const_cast<char*>(zentor.c_str()), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, zentor.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipes[1]);
    out = pipes[0];
    return pid;
}

Ran finishRun(pid_t pid, int out) {
    Ran ran{-1, {}};
    char block[256];
    for (ssize_t n; (n = read(out, block, sizeof block)) > 0;) ran.out.append(block, static_cast<size_t>(n));
    close(out);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid) ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return ran;
}

// What a run may end with here, by its report: a directory another run holds, settings locked
// for writing, an old settings file left as the swap file and still locked by an engine that has
// yet to see it lost its name, settings locked or saved since they were read, an exchange undone
// for a save.
bool expectedEnd(const Ran& ran) {
    static const char* const reports[] = {
        "\r\nPermission denied in module ZENTOR   at address 0000:0020\r\n",
        "\r\nPermission denied in module ZENTOR   at address 0000:0040\r\n",
        "\r\nPermission denied in module ZENTOR   at address 0000:0050\r\n",
        "\r\nPath/File access error in module ZENTOR   at address 0000:0072\r\n",
        "\r\nFile already exists in module ZENTOR   at address 0000:0073\r\n",
    };
    if (ran.status == 0) return ran.out.empty();
    if (ran.status != 255) return false;
    for (const char* report : reports)
        if (ran.out == report) return true;
    return false;
}

struct Directory {
    fs::path path;
    const KindRow* kind;
    Child engine;
    Child reader;
    std::map<std::string, long> ends;  // "0" or the report, and how many runs ended so
    long unexpected = 0;
    std::string firstUnexpected;
};

constexpr char kRefused[] = "\r\nPermission denied in module ZENTOR   at address 0000:0020\r\n";

// What a run that ran alone leaves, by how it ended: a run that says 0 leaves no swap file, one
// that ends at the delete or the rename leaves its own.
bool agreesWithDisk(const Ran& ran, const fs::path& directory) {
    bool swap = fs::exists(directory / "ZENTOR.SWP");
    if (ran.status == 0) return !swap;
    if (ran.out.find("0000:0072") != std::string::npos || ran.out.find("0000:0073") != std::string::npos) return swap;
    return true;
}

void runBackToBack(const std::string& zentor, Directory& directory, Clock::time_point until) {
    std::minstd_rand chance(static_cast<unsigned>(std::hash<std::string>{}(directory.path.string())));
    while (Clock::now() < until) {
        int outs[2];
        pid_t first = startRun(zentor, directory.path, outs[0]);
        // Now and then a second run at once, which the first's hold on the directory refuses.
        pid_t second = chance() % 4 == 0 ? startRun(zentor, directory.path, outs[1]) : -1;
        Ran ends[2] = {finishRun(first, outs[0]), second > 0 ? finishRun(second, outs[1]) : Ran{255, kRefused}};
        for (int i = 0; i < (second > 0 ? 2 : 1); ++i) {
            const Ran& ran = ends[i];
            std::string end = ran.status == 0 ? "0" : ran.out.substr(2, ran.out.size() - 4);
            ++directory.ends[end];
            // Where the other run was refused, this one ran alone, and what it left is its own.
            bool alone = ends[1 - i].out == kRefused;
            if (!expectedEnd(ran) || (alone && !agreesWithDisk(ran, directory.path))) {
                if (!directory.unexpected++) directory.firstUnexpected = std::to_string(ran.status) + " " + end;
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: soak ZENTOR WORKDIR SECONDS\n");
        return 2;
    }
    std::string zentor = fs::absolute(argv[1]).string();
    fs::path work = fs::absolute(argv[2]);
    int seconds = atoi(argv[3]);
    fs::remove_all(work);
    fs::create_directories(work);
    std::string schedule;
    for (int hour = 0; hour < 24; ++hour) schedule += (hour < 10 ? "0" : "") + std::to_string(hour) + "41 all day\r\n";

    std::vector<Directory> directories;
    for (const KindRow& kind : kKinds)
        for (int copy = 0; copy < (kind.counted ? kDirectoriesOfEachKind : 1); ++copy) {
            Directory directory;
            directory.path = work / ("engine-" + std::to_string(directories.size()));
            directory.kind = &kind;
            fs::create_directory(directory.path);
            for (const auto& [name, text] : {std::pair{"ZENTOR.INI", schedule}, std::pair{"HALYX.INI", settingsOf(0)}}) {
                FILE* file = fopen((directory.path / name).c_str(), "wb");
                fwrite(text.data(), 1, text.size(), file);
                fclose(file);
            }
            directories.push_back(directory);
        }
    // The engines and readers are processes of their own, started before any thread: a POSIX
    // lock is the process's, which any close of the file by another thread would give up.
    for (Directory& directory : directories) {
        directory.engine = startChild(directory.path, engine, directory.kind->kind);
        directory.reader = startChild(directory.path, reader, directory.kind->kind);
    }
    auto until = Clock::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> runners;
    for (Directory& directory : directories) runners.emplace_back(runBackToBack, zentor, std::ref(directory), until);
    for (std::thread& runner : runners) runner.join();

    int failures = 0;
    for (Directory& directory : directories) {
        Tally saved = finishChild(directory.engine);
        Tally read = finishChild(directory.reader);
        // Alone, a run rewrites the last save, and leaves no swap file.
        int out = -1;
        pid_t last = startRun(zentor, directory.path, out);
        Ran ran = finishRun(last, out);
        int fd = open((directory.path / "HALYX.INI").c_str(), O_RDONLY);
        long finalSave = fd >= 0 ? saveIn(readAll(fd)) : -2;
        std::string final = fd >= 0 ? readAll(fd) : "";
        bool lastRewrites = ran.status == 0 && ran.out.empty() && finalSave == saved.last &&
                            final.find("[ENGINE]\r\n") == 0 && final.find("\r\nMAXMAXFRAME=4\r\n") != std::string::npos &&
                            !fs::exists(directory.path / "ZENTOR.SWP");
        if (fd >= 0) close(fd);
        long runs = 0;
        for (const auto& [end, count] : directory.ends) runs += count;
        printf("%s, %s: %ld saves, %ld lost; %ld reads, %ld missing, %ld torn, %ld older; %ld runs:", directory.path.filename().c_str(),
               directory.kind->name, saved.saves, saved.losses, read.reads, read.missing, read.torn, read.older, runs);
        for (const auto& [end, count] : directory.ends) printf(" %ld %s;", count, end.c_str());
        printf(" the last run %s\n", lastRewrites ? "rewrote the last save" : "did not rewrite the last save");
        // The unsafe engine tears its own file for a reader that takes no lock.
        bool failed = directory.unexpected || read.missing || !lastRewrites || saved.losses < 0 || read.missing < 0 ||
                      (directory.kind->counted && (saved.losses || read.torn)) ||
                      (directory.kind->neverOlder && read.older);
        if (directory.unexpected) printf("  unexpected end of %ld runs, the first: %s\n", directory.unexpected, directory.firstUnexpected.c_str());
        if (!directory.kind->counted) printf("  (losses of this engine are told, not counted)\n");
        if (failed) {
            printf("FAIL %s\n", directory.path.filename().c_str());
            ++failures;
        }
    }
    fs::remove_all(work);
    printf("%d of %zu directories failed\n", failures, directories.size());
    return failures ? 1 : 0;
}
