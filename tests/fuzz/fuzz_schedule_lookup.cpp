// Fuzz target: the schedule lookup on an arbitrary ZENTOR.INI; the first byte is the hour.
#include <cstdint>
#include <string>
#include <vector>

#include "app/schedule_lookup.h"
#include "fuzz/check.h"
#include "io/channels.h"
#include "reference/reference.h"
#include "support/sim_run.h"

using namespace zentor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    int hour = data[0] % 24;
    std::string schedule(reinterpret_cast<const char*>(data + 1), size - 1);

    // The lookup reads lines only up to its answer; a line too long for a text ends it.
    std::vector<std::string> lines = reference::textLines(schedule);
    size_t longLine = reference::linesBeforeTooLong(lines);
    reference::Lookup expected = reference::lookUp(std::vector<std::string>(lines.begin(), lines.begin() + longLine), hour);
    uint16_t expectedError = expected.mismatch ? kTypeMismatch
                             : (!expected.found && longLine < lines.size()) ? kIllegalFunctionCall
                                                                             : 0;

    sim::SimRun run(kLargestStringSpace, 4);
    run.dos.putFile("C:\\ZENTOR.INI", schedule);
    ScheduleEntry entry;
    uint16_t error = run.errorOf([&] {
        openChannel(run.rt, "ZENTOR.INI", 1, ChannelMode::Input);
        entry = scheduleLookup(run.rt, wholeValue(static_cast<int16_t>(hour)), 1);
    });
    FUZZ_CHECK(error == expectedError);
    if (error) return 0;
    FUZZ_CHECK(entry.found == expected.found);
    if (entry.found) {
        FUZZ_CHECK(entry.upper == wholeValue(static_cast<int16_t>(expected.upper)));
        FUZZ_CHECK(entry.lower == wholeValue(static_cast<int16_t>(expected.lower)));
    }
    FUZZ_CHECK(run.liveTexts() == 0);
    return 0;
}
