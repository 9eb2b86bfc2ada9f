// --check: the real run sequence on the check platform; at its end, what it read and what it
// would have written.
#include <stdio.h>

#include <string>
#include <vector>

#include "app/run_sequence.h"
#include "cli/check_platform.h"
#include "cli/run_modes.h"
#include "cli/schedule_query.h"
#include "cli/shown_bytes.h"
#include "cli/text_diff.h"
#include "run/runtime.h"

namespace zentor {
namespace {

constexpr uint16_t kStringSpace = 65520;
constexpr uint16_t kRecords = 255;
constexpr char kSettingsPath[] = "C:\\HALYX.INI";

std::string twoDigits(unsigned value) {
    char text[3];
    snprintf(text, sizeof text, "%02u", value % 100);
    return text;
}

// The settings file as it is on disk, read through the adapter; empty when there is none.
std::string settingsOnDisk(Platform& os) {
    std::string bytes;
    DosAnswer opened = os.openHandle(kSettingsPath, dos::kReadAccess);
    if (opened.failed()) return bytes;
    char block[512];
    for (;;) {
        DosAnswer got = os.readHandle(opened.value, block, sizeof block);
        if (got.failed() || got.value == 0) break;
        bytes.append(block, got.value);
    }
    os.closeHandle(opened.value);
    return bytes;
}

void tellWhatWouldBe(CheckPlatform& check, uint8_t status) {
    if (status != 0) return;
    Platform& os = check.passing();
    const ClockReading& at = check.clock;
    ScheduleValue hour = hourAt(check, at);
    unsigned hourNumber = static_cast<unsigned>(hour.tenths / 10);
    std::string time = twoDigits(at.hours) + ":" + twoDigits(at.minutes);
    std::string out = "At " + time + ":" + twoDigits(at.seconds) + ", hour " + twoDigits(hourNumber) + "\n";
    HourAnswer answer = queryHour(check, hour);
    auto found = check.files.find(kSettingsPath);
    if (answer.outcome != HourOutcome::Entry || found == check.files.end()) {
        out += "No entry in ZENTOR.INI for hour " + twoDigits(hourNumber) + ": HALYX.INI stays as it is\n";
        printOut(os, out);
        return;
    }
    out += "Entry: ZENTOR.INI line " + std::to_string(answer.line) + ": " + shownBytes(answer.text) + "\n";
    out += "Limits: " + answer.upperLine + ", " + answer.lowerLine + "\n";
    std::string diff = unifiedDiff(settingsOnDisk(os), found->second, "HALYX.INI", "HALYX.INI (at " + time + ")");
    out += diff.empty() ? "HALYX.INI would be written with the bytes it has\n" : diff;
    printOut(os, out);
}

}  // namespace

void printOut(Platform& host, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        size_t piece = std::min<size_t>(text.size() - done, 0x8000);
        DosAnswer written = host.writeHandle(1, text.data() + done, static_cast<uint16_t>(piece));
        if (written.failed() || written.value == 0) return;
        done += written.value;
    }
}

int checkRun(Platform& host, const Options& options) {
    CheckPlatform check(host, options.atGiven ? &options.at : nullptr);
    check.atEnd = tellWhatWouldBe;
    static std::vector<uint8_t> store(kStringSpace);
    // Records are large and taken as they are needed: in static storage, the untouched cost nothing.
    static ChannelRecord records[kRecords];
    static Runtime rt;
    initRuntime(rt, check, store.data(), kStringSpace, records, kRecords);
    return programEntry(rt);
}

}  // namespace zentor
