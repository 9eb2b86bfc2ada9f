// Running the built zentor in a directory of its own, at a clock time set by libfaketime.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zentor::e2e {

struct Outcome {
    int status = -1;  // the exit status, or 128 and the signal
    std::string out;
    std::string err;
};

struct Launch {
    std::filesystem::path directory;
    std::string clock;                              // "07:15:00" or "13:59:59.60", on 2026-12-23; empty: the clock's,
                                                    // without libfaketime (whose files a tracer
                                                    // that changes user would keep from zentor)
    std::map<std::string, std::string> environment;  // added to a copy of this process's, NO87 removed
    std::optional<long> fileSizeLimit;                // bytes, as `ulimit -f` would set
    std::vector<std::string> arguments;               // given to zentor, which ignores them
    std::optional<uid_t> user;                        // run as this user and its group (from root)
    std::vector<std::string> tracer;                  // a command to start zentor under, such as strace
    int inherited = 0;                                // descriptors left open to zentor, above the standard ones
    unsigned timeLimit = 0;                           // seconds until zentor is ended with SIGALRM; 0: none
    std::optional<long> addressSpaceLimit;            // bytes, as `ulimit -v` would set
};

// Runs zentor with standard input from /dev/null and its output into pipes, to its end.
Outcome runZentor(const Launch& launch);

// Starts zentor the same way but leaves it running; its output goes to `outFile`.
pid_t startZentor(const Launch& launch, const std::filesystem::path& outFile);
int waitFor(pid_t pid);

// Starts zentor on a new pseudo-terminal in raw mode, so its bytes arrive unchanged; gives the
// terminal's controlling side. With `lineMode` the terminal edits lines and echoes as a shell's
// does, its output still unchanged; with `keptSide`, zentor's side stays open here too, so that
// its mode can be read after zentor has ended.
pid_t startZentorOnTerminal(const Launch& launch, int& terminal, bool lineMode = false, int* keptSide = nullptr);

// A fresh, empty directory, removed with the object; in the system's temporary directory unless
// another is given.
struct TempDirectory {
    std::filesystem::path path;
    TempDirectory();
    explicit TempDirectory(const std::filesystem::path& under);
    ~TempDirectory();
};

// Whether standard error holds warnings of --check or --schedule alone, a line each.
bool onlyWarnings(const std::string& err);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);
// Every file in the directory, by name, with its bytes.
std::map<std::string, std::string> filesIn(const std::filesystem::path& directory);

}  // namespace zentor::e2e
