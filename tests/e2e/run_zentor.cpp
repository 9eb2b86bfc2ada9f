// Starting zentor as a child process, under faketime, in a directory of its own.
#include "e2e/run_zentor.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

extern char** environ;

namespace zentor::e2e {
namespace {

std::vector<std::string> environmentFor(const Launch& launch) {
    std::vector<std::string> result;
    for (char** variable = environ; *variable; ++variable) {
        std::string entry = *variable;
        if (entry.rfind("NO87=", 0) != 0 && entry.rfind("LD_PRELOAD=", 0) != 0) result.push_back(entry);
    }
    for (const auto& [name, value] : launch.environment) result.push_back(name + "=" + value);
    return result;
}

// The two files libfaketime makes in /dev/shm for the first process it is loaded into, and
// removes only in a destructor, which zentor's _exit never runs.
std::vector<std::string> fakeTimeFiles(pid_t pid) {
    return {"/dev/shm/faketime_shm_" + std::to_string(pid), "/dev/shm/sem.faketime_sem_" + std::to_string(pid)};
}

// Children whose pid already had such files, left by another process, which are not theirs to remove.
std::set<pid_t> foreignFiles;

// A fork whose child waits until this process has seen whether its pid already has libfaketime's files.
pid_t forkChild() {
    int gate[2];
    if (pipe(gate) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(gate[1]);
        char byte;
        while (read(gate[0], &byte, 1) < 0 && errno == EINTR) {
        }
        close(gate[0]);
        return 0;
    }
    close(gate[0]);
    for (const std::string& file : fakeTimeFiles(pid))
        if (pid > 0 && access(file.c_str(), F_OK) == 0) foreignFiles.insert(pid);
    close(gate[1]);
    return pid;
}

// In the child: everything set up, then zentor with libfaketime's clock. Without output descriptors the
// standard handles stay as they are.
[[noreturn]] void execZentor(const Launch& launch, int out, int err) {
    if (chdir(launch.directory.c_str()) != 0) _exit(120);
    if (out >= 0) {
        int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
    }
    if (launch.user && (setgroups(0, nullptr) != 0 || setgid(*launch.user) != 0 || setuid(*launch.user) != 0)) _exit(122);
    for (auto [resource, bytes] :
         {std::pair{RLIMIT_FSIZE, launch.fileSizeLimit}, std::pair{RLIMIT_AS, launch.addressSpaceLimit}}) {
        if (!bytes) continue;
        struct rlimit limit{static_cast<rlim_t>(*bytes), static_cast<rlim_t>(*bytes)};
        setrlimit(resource, &limit);
    }
    // libfaketime preloaded by hand: its wrapper needs shared memory, which a file size limit
    // would refuse it.
    for (int i = 0; i < launch.inherited; ++i)
        if (open("/dev/null", O_RDONLY) < 0) _exit(123);
    // An alarm outlasts the exec: a run that would go on for ever ends, and its test with it.
    if (launch.timeLimit) alarm(launch.timeLimit);
    std::vector<std::string> variables = environmentFor(launch);
    // A tracer is given the library too, so that zentor uses the files libfaketime made for the
    // tracer, which carry the pid that waitFor removes them by.
    if (!launch.clock.empty()) {
        variables.push_back("FAKETIME=@2026-12-23 " + launch.clock);
        variables.push_back(std::string("LD_PRELOAD=") + ZENTOR_LIBFAKETIME);
    }
    // A sanitized zentor would refuse to start with a library loaded before its own run-time, and
    // its leak check, which cannot work under a tracer, would fail a traced run that returns.
    variables.push_back(launch.tracer.empty() ? "ASAN_OPTIONS=verify_asan_link_order=0"
                                              : "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0");
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    // Under memcheck on request: any error or leak is then an exit status and words on
    // standard error, both of which the tests check. Without its debugger's FIFOs in /tmp, which
    // a zentor that became another user could not remove there at its exit.
    std::vector<const char*> argv;
    for (const auto& word : launch.tracer) argv.push_back(word.c_str());
    if (launch.tracer.empty() && getenv("ZENTOR_E2E_VALGRIND"))
        argv = {ZENTOR_VALGRIND, "-q", "--vgdb=no", "--error-exitcode=99", "--leak-check=full",
                "--errors-for-leak-kinds=definite,indirect,possible"};
    argv.push_back(ZENTOR_BINARY);
    for (const auto& argument : launch.arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    execve(argv[0], const_cast<char**>(argv.data()), envp.data());
    _exit(121);
}

void drain(int fd, std::string& into, bool& open) {
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) into.append(buffer, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR) open = false;
}

}  // namespace

int waitFor(pid_t pid) {
    // libfaketime's files are removed before the child is reaped, while their pid cannot be another's.
    siginfo_t ended{};
    int waited;
    while ((waited = waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT)) < 0 && errno == EINTR) {
    }
    if (foreignFiles.erase(pid) == 0 && waited == 0)
        for (const std::string& file : fakeTimeFiles(pid)) unlink(file.c_str());
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Outcome runZentor(const Launch& launch) {
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    pid_t pid = forkChild();
    if (pid == 0) {
        close(out[0]);
        close(err[0]);
        execZentor(launch, out[1], err[1]);
    }
    close(out[1]);
    close(err[1]);
    Outcome outcome;
    bool outOpen = true;
    bool errOpen = true;
    while (outOpen || errOpen) {
        struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (outOpen && fds[0].revents) drain(out[0], outcome.out, outOpen);
        if (errOpen && fds[1].revents) drain(err[0], outcome.err, errOpen);
    }
    close(out[0]);
    close(err[0]);
    outcome.status = waitFor(pid);
    return outcome;
}

pid_t startZentor(const Launch& launch, const std::filesystem::path& outFile) {
    int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = forkChild();
    if (pid == 0) execZentor(launch, out, out);
    close(out);
    return pid;
}

pid_t startZentorOnTerminal(const Launch& launch, int& terminal, bool lineMode, int* keptSide) {
    int side = -1;
    if (openpty(&terminal, &side, nullptr, nullptr, nullptr) != 0) return -1;
    // The mode is set before zentor starts, so that nothing it does can come before it.
    struct termios mode;
    tcgetattr(side, &mode);
    cfmakeraw(&mode);
    if (lineMode) mode.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    tcsetattr(side, TCSANOW, &mode);
    pid_t pid = forkChild();
    if (pid == 0) {
        close(terminal);
        setsid();
        ioctl(side, TIOCSCTTY, 0);
        for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) dup2(side, fd);
        if (side > STDERR_FILENO) close(side);
        execZentor(launch, -1, -1);
    }
    if (keptSide) *keptSide = side;
    else close(side);
    return pid;
}

TempDirectory::TempDirectory() : TempDirectory(std::filesystem::temp_directory_path()) {}

TempDirectory::TempDirectory(const std::filesystem::path& under) {
    std::string pattern = (under / "zentor-e2e-XXXXXX").string();
    path = mkdtemp(pattern.data());
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path, ignored);
}

bool onlyWarnings(const std::string& err) {
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("zentor: warning: ", 0) != 0) return false;
    return err.empty() || err.back() == '\n';
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::map<std::string, std::string> filesIn(const std::filesystem::path& directory) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        files[entry.path().filename().string()] = entry.is_regular_file() ? readFile(entry.path()) : "<not a file>";
    return files;
}

}  // namespace zentor::e2e
