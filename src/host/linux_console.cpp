// The console on Linux: standard output collected and written a report at a time, the key
// prompt's wait in raw mode, and device information that tells a terminal from a file.
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "host/ending_signals.h"
#include "host/linux_platform.h"

namespace zentor {
namespace {

// The terminal's settings while a key is awaited, so a signal that ends the program can put
// them back first.
struct termios savedTerminal;
volatile sig_atomic_t terminalRaw = 0;

void restoreAndDie(int signal) {
    if (terminalRaw) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    ::signal(signal, SIG_DFL);
    raise(signal);
}

uint8_t readKeyRaw() {
    if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0) {
        unsigned char key = 0;
        while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
        }
        return key;
    }
    // Every signal that would end the process puts the terminal back first; one the process
    // was started ignoring stays ignored.
    sigset_t ending;
    endingSignals(ending);
    struct sigaction restore {};
    restore.sa_handler = restoreAndDie;
    static struct sigaction previous[NSIG];
    forEachSignal(ending, [&](int signal) {
        sigaction(signal, nullptr, &previous[signal]);
        if (previous[signal].sa_handler != SIG_IGN) sigaction(signal, &restore, nullptr);
    });

    // No echo, no line editing and no signals, so that Ctrl-C is a key like any other.
    struct termios raw = savedTerminal;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    terminalRaw = 1;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    unsigned char key = 0;
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    terminalRaw = 0;
    forEachSignal(ending, [&](int signal) { sigaction(signal, &previous[signal], nullptr); });
    return key;
}

}  // namespace

// Collected, so that a report goes out in one write and two runs failing into one log never mix
// their bytes; written out before any other service, and when full.
void LinuxPlatform::consoleOutput(uint8_t character) {
    if (consoleCount_ == sizeof console_) flushConsole();
    console_[consoleCount_++] = character;
}

// Console output that follows a delete is the run's report (platform.h, consoleOutput): once it
// is out, the ending signals held since the delete are let through, and one that came meanwhile
// ends the run.
void LinuxPlatform::writeConsole() {
    const uint8_t* bytes = console_;
    while (consoleCount_) {
        ssize_t n = write(STDOUT_FILENO, bytes, consoleCount_);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes += n;
        consoleCount_ = static_cast<uint16_t>(consoleCount_ - n);
    }
    consoleCount_ = 0;
    directory_.releaseSignals();
}

uint8_t LinuxPlatform::flushKeyboard(uint8_t thenFunction) {
    flushConsole();
    if (thenFunction != dos::kWaitWithoutEcho) {
        tcflush(STDIN_FILENO, TCIFLUSH);
        return 0;
    }
    // The key wait comes once every file is closed (platform.h, flushKeyboard): the directory is
    // given up, so that while this run waits for a key, the next is not refused.
    directory_.release();
    tcflush(STDIN_FILENO, TCIFLUSH);
    return readKeyRaw();
}

// A terminal is the console; another character device (such as /dev/null) is a device that is
// not the console; anything else is a file.
DosAnswer LinuxPlatform::deviceInformation(uint16_t handle) {
    struct stat st;
    int fd = descriptorOf(handle, fileFor(handle));
    if (fd < 0 || fstat(fd, &st) != 0) return failure(fd < 0 ? EBADF : errno, HostCall::Device);
    DosAnswer answer;
    if (isatty(fd)) answer.value = dos::kIsDevice | dos::kConsoleInput | dos::kConsoleOutput;
    else if (S_ISCHR(st.st_mode)) answer.value = dos::kIsDevice | dos::kNulDevice;
    else answer.value = dos::kFileOnDriveC;
    return answer;
}

}  // namespace zentor
