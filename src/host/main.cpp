// zentor for Linux: the run on the Linux host adapter, in the directory it was started in, or
// what an option asks for instead.
#include <unistd.h>

#include <errno.h>
#include <string.h>

#include <string>

#include "app/buffered_rewrite.h"
#include "app/run_sequence.h"
#include "cli/failure_explanation.h"
#include "cli/options.h"
#include "cli/run_modes.h"
#include "cli/shown_bytes.h"
#include "host/linux_platform.h"
#include "run/runtime.h"

namespace {

constexpr uint16_t kRecords = 255;  // a record for every channel number
// As the GNU conventions have it: the version, and the copyright and the licence of LICENSE.
constexpr char kVersion[] =
    "zentor " ZENTOR_VERSION "\n"
    "Copyright 2026 ZENTOR maintainers\n"
    "License Expat: <https://opensource.org/license/mit>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";
constexpr int kUsageStatus = 2;

// The run's storage, for the run or for --check's: records with their buffers are large and
// taken as they are needed, so in static storage the untouched cost nothing.
uint8_t stringStore[zentor::kLargestStringSpace];
alignas(zentor::ChannelRecord) uint8_t records[zentor::channelStorageBytes(kRecords, zentor::kChannelBufferSize)];
constexpr zentor::RunStorage kStorage{stringStore, zentor::kLargestStringSpace, records, kRecords,
                                      zentor::kChannelBufferSize, zentor::kFillMost};
zentor::Runtime runtime;
zentor::LinuxPlatform host;

void say(int fd, const char* text) {
    // write may take fewer bytes than asked, so the rest is sent from where it stopped; an error
    // or a zero count drops the remainder silently.
    for (size_t left = strlen(text); left;) {
        ssize_t n = write(fd, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// The line that explains a failure of --check's run, from the adapter's last failure.
std::string explainLastFailure(zentor::ErrorNumber reported) {
    const zentor::LinuxPlatform::LastFailure& last = host.lastFailure();
    return zentor::failureExplanation(last.failed, last.file, reported);
}

// Enters the directories that -C names, each from the one before, as make -C does; false, with
// the usage error said, at one that cannot be entered.
bool enterDirectories(const zentor::Options& options) {
    for (const char* directory : options.directories) {
        if (chdir(directory) == 0) continue;
        std::string line = "zentor: cannot enter the directory " + zentor::shownBytes(directory) + ": " + strerror(errno) + "\n";
        say(STDERR_FILENO, line.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    zentor::Options options = zentor::readOptions(argc, argv);
    if (options.mode != zentor::Mode::Wrong && !enterDirectories(options)) return kUsageStatus;
    switch (options.mode) {
    case zentor::Mode::Run:
        break;
    case zentor::Mode::Wrong: {
        char line[256];
        zentor::usageError(options, line, sizeof line);
        say(STDERR_FILENO, line);
        return kUsageStatus;
    }
    case zentor::Mode::Help:
        say(STDOUT_FILENO, zentor::kUsage);
        return 0;
    case zentor::Mode::Version:
        say(STDOUT_FILENO, kVersion);
        return 0;
    case zentor::Mode::Check:
        host.onlyLook();
        return zentor::checkRun(host, options, kStorage, explainLastFailure);
    case zentor::Mode::Schedule:
        host.onlyLook();
        return zentor::listSchedule(host);
    }
    zentor::initRuntime(runtime, host, kStorage);
    return zentor::programEntry(runtime);
}
