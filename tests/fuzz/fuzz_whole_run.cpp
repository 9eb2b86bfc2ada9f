// Fuzz target: a whole run on the simulated DOS with an arbitrary clock reading, ZENTOR.INI and
// HALYX.INI, and reads of a size of the fuzzer's choosing. The input is four clock bytes (the
// first, divided by 24, also chooses the size a refill asks for), two bytes of the schedule's
// length, the schedule, and the settings file.
#include <cstdint>
#include <string>
#include <vector>

#include "app/buffered_rewrite.h"
#include "fuzz/check.h"
#include "reference/reference.h"
#include "support/reports.h"
#include "support/sim_run.h"

using namespace zentor;

namespace {

constexpr size_t kLongestRewritten = (kLargestStringSpace - 4) / 2;  // the line and its copy
// DOS's 512 bytes and the Linux program's 32 KiB first, then sizes that put a fill's end anywhere
// in a line, and in a word of the line scan.
constexpr uint16_t kFillSizes[] = {512, kFillMost, 1, 2, 13, 64, 255, 256, 777, 4096, 511};

struct Expected {
    int status = 0;
    std::string console;
    bool settingsReplaced = false;
    std::string settings;  // when replaced
};

Expected expectedRun(int hour, const std::string& schedule, const std::string& settings) {
    std::vector<std::string> scheduleLines = reference::textLines(schedule);
    size_t longLine = reference::linesBeforeTooLong(scheduleLines);
    reference::Lookup entry =
        reference::lookUp(std::vector<std::string>(scheduleLines.begin(), scheduleLines.begin() + longLine), hour);
    if (entry.mismatch) return {255, sim::reportAt("Type mismatch", 0x0030)};
    if (!entry.found && longLine < scheduleLines.size()) return {255, sim::reportAt("Illegal function call", 0x0030)};
    if (!entry.found) return {};
    Expected run{0, "", true, ""};
    for (const std::string& line : reference::textLines(settings)) {
        if (line.size() >= kMaxTextLength) return {255, sim::reportAt("Illegal function call", 0x0061)};
        if (line.size() > kLongestRewritten) return {255, sim::reportAt("Out of string space", 0x0062)};
        run.settings += reference::rewritten(line, entry.upper, entry.lower) + "\r\n";
    }
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    ClockReading clock{static_cast<uint8_t>(data[0] % 24), static_cast<uint8_t>(data[1] % 60),
                       static_cast<uint8_t>(data[2] % 60), static_cast<uint8_t>(data[3] % 100)};
    size_t scheduleLength = std::min<size_t>(static_cast<size_t>(data[4] << 8 | data[5]), size - 6);
    std::string schedule(reinterpret_cast<const char*>(data + 6), scheduleLength);
    std::string settings(reinterpret_cast<const char*>(data + 6 + scheduleLength), size - 6 - scheduleLength);
    // The hour of the time rounded to the nearest second.
    int seconds = clock.hours * 3600 + clock.minutes * 60 + clock.seconds + (clock.hundredths >= 50 ? 1 : 0);
    Expected expected = expectedRun(seconds / 3600 % 24, schedule, settings);

    sim::SimRun run(kLargestStringSpace, 4);
    run.rt.fillSize = kFillSizes[data[0] / 24 % (sizeof kFillSizes / sizeof kFillSizes[0])];
    run.dos.redirectOutput();
    run.dos.clock = clock;
    run.dos.putFile("C:\\ZENTOR.INI", schedule);
    run.dos.putFile("C:\\HALYX.INI", settings);
    int status = run.runProgram();

    FUZZ_CHECK(status == expected.status);
    FUZZ_CHECK(run.dos.console == expected.console);
    FUZZ_CHECK(run.dos.fileBytes("C:\\ZENTOR.INI") == schedule);
    FUZZ_CHECK(run.dos.openHandles() == 0);
    if (expected.settingsReplaced) {
        FUZZ_CHECK(run.dos.fileBytes("C:\\HALYX.INI") == expected.settings);
        FUZZ_CHECK(!run.dos.fileBytes("C:\\ZENTOR.SWP"));
    } else {
        // A failure, or no entry for the hour: the settings byte for byte as they were.
        FUZZ_CHECK(run.dos.fileBytes("C:\\HALYX.INI") == settings);
    }
    return 0;
}
