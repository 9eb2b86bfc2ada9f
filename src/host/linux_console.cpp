// The console on Linux: standard output written unbuffered, the key prompt's wait in raw mode,
// and device information that tells a terminal from a file.
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "host/linux_platform.h"

namespace zentor {
namespace {

constexpr uint8_t kWaitWithoutEcho = 0x07;
constexpr uint16_t kNulDevice = dos::kIsDevice | 0x0004;
constexpr uint16_t kFileOnC = 0x0002;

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
    struct sigaction restore {};
    restore.sa_handler = restoreAndDie;
    struct sigaction previous[sizeof kEndingSignals / sizeof kEndingSignals[0]];
    for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
        sigaction(kEndingSignals[i], &restore, &previous[i]);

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
    for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
        sigaction(kEndingSignals[i], &previous[i], nullptr);
    return key;
}

}  // namespace

void LinuxPlatform::consoleOutput(uint8_t character) {
    while (write(STDOUT_FILENO, &character, 1) < 0 && errno == EINTR) {
    }
}

uint8_t LinuxPlatform::flushKeyboard(uint8_t thenFunction) {
    tcflush(STDIN_FILENO, TCIFLUSH);
    return thenFunction == kWaitWithoutEcho ? readKeyRaw() : 0;
}

// A terminal is the console; another character device (such as /dev/null) is a device that is
// not the console; anything else is a file.
DosAnswer LinuxPlatform::deviceInformation(uint16_t handle) {
    struct stat st;
    if (fstat(handle, &st) != 0) return failure(errno, HostCall::Device);
    DosAnswer answer;
    if (isatty(handle)) answer.value = dos::kIsDevice | dos::kConsoleInput | dos::kConsoleOutput;
    else if (S_ISCHR(st.st_mode)) answer.value = kNulDevice;
    else answer.value = kFileOnC;
    return answer;
}

}  // namespace zentor
