// The process services on Linux: clock, drive and directory, version, memory, environment,
// break setting, the interrupt key and the exit.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "host/linux_platform.h"

extern char** environ;

namespace zentor {
namespace {

constexpr uint8_t kDriveC = 2;
constexpr uint16_t kMemoryOffered = 0x9000;  // paragraphs: what a DOS machine with 640 KiB offers

}  // namespace

LinuxPlatform::LinuxPlatform() {
    // A closed standard handle would otherwise be reused for a file, and the report written
    // into it.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (fcntl(fd, F_GETFD) < 0) open("/dev/null", O_RDWR);
    // Failed writes are answered as DOS answers them, not by ending the process.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    tzset();
}

ClockReading LinuxPlatform::readClock() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local;
    localtime_r(&now.tv_sec, &local);
    ClockReading reading;
    reading.hours = static_cast<uint8_t>(local.tm_hour);
    reading.minutes = static_cast<uint8_t>(local.tm_min);
    reading.seconds = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    reading.hundredths = static_cast<uint8_t>(now.tv_nsec / 10000000);
    return reading;
}

uint8_t LinuxPlatform::currentDrive() { return kDriveC; }

DosAnswer LinuxPlatform::freeSpace(uint8_t drive) {
    DosAnswer answer;
    answer.value = (drive == 0 || drive == kDriveC + 1) ? 1 : dos::kNoSuchDrive;
    return answer;
}

DosAnswer LinuxPlatform::currentDirectory(uint8_t drive, char (&directory)[64]) {
    if (drive != 0 && drive != kDriveC + 1) return answers_.error(dos::kInvalidDrive);
    directory[0] = '\0';
    return DosAnswer{};
}

// Only the run's own file system: a system-wide sync could wait for ever on a dead mount elsewhere.
void LinuxPlatform::resetDisk() { directory_.syncFileSystem(); }

uint8_t LinuxPlatform::breakSetting() { return breakFlag_; }

void LinuxPlatform::setBreakSetting(uint8_t on) { breakFlag_ = on; }

// The interrupt key is ignored for the whole run; device-level failures need no handler here,
// since every call reports its own.
void LinuxPlatform::takeOverInterrupts() { signal(SIGINT, SIG_IGN); }

DosVersion LinuxPlatform::version() { return DosVersion{5, 0}; }

DosAnswer LinuxPlatform::resizeMemory(uint16_t paragraphs) {
    if (paragraphs <= kMemoryOffered) return DosAnswer{};
    DosAnswer answer = answers_.error(dos::kNotEnoughMemory);
    answer.value = kMemoryOffered;
    return answer;
}

// The environment as DOS keeps it: each NAME=value and its zero byte, then one zero more.
const char* LinuxPlatform::environment() {
    if (environment_) return environment_;
    size_t size = 1;
    for (char** variable = environ; *variable; ++variable) size += strlen(*variable) + 1;
    environment_ = static_cast<char*>(malloc(size));
    if (!environment_) return "";
    char* at = environment_;
    for (char** variable = environ; *variable; ++variable) {
        size_t length = strlen(*variable) + 1;
        memcpy(at, *variable, length);
        at += length;
    }
    *at = '\0';
    return environment_;
}

void LinuxPlatform::exitProgram(uint8_t status) {
    flushConsole();
    _exit(status);
}

}  // namespace zentor
