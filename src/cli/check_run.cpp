// --check: the real run sequence on the check platform; at its end, what it read and what it
// would have written, and the warnings about both files.
#include <new>
#include <string>

#include "app/run_sequence.h"
#include "cli/check_platform.h"
#include "cli/run_modes.h"
#include "cli/schedule_query.h"
#include "cli/schedule_warnings.h"
#include "cli/settings_warnings.h"
#include "cli/shown_bytes.h"
#include "cli/shown_numbers.h"
#include "cli/text_diff.h"
#include "errors/errors.h"
#include "run/runtime.h"

namespace zentor {
namespace {

constexpr char kSettingsPath[] = "C:\\HALYX.INI";
constexpr char kSwapPath[] = "C:\\ZENTOR.SWP";

// The check's run; nothing is allocated before it can report.
Runtime runtime;
CheckPlatform* checking = nullptr;
FailureExplainer explainer = nullptr;

// An allocation that fails ends the check as a run that runs out of memory ends: with its report,
// at the step the run was at, and status 255.
void runOutOfMemory() {
    checking->stopKeeping();
    raiseError(runtime, kOutOfMemory);
}

// The rewrite as a diff, or for files too large to list, how many lines it changes.
std::string rewriteShown(CheckPlatform& check, const CheckPlatform::KeptFile& written, const std::string& time) {
    // The settings as the run read them, whatever has been saved since: the diff is the rewrite's.
    const CheckPlatform::KeptFile& before = check.rewrittenAsRead;
    if (!before.listed || !written.listed) {
        check.changes.end();
        uint64_t lines = check.changes.lines();
        return "HALYX.INI: " + shownGrouped(check.changes.changed()) + " of " + shownGrouped(lines) +
               (lines == 1 ? " line" : " lines") + " would change (too large to list)\n";
    }
    std::string diff = unifiedDiff(before.bytes, written.bytes, "HALYX.INI", "HALYX.INI (at " + time + ")");
    return diff.empty() ? "HALYX.INI would be written with the bytes it has\n" : diff;
}

void tellWhatWouldBe(CheckPlatform& check, uint8_t status) {
    Platform& os = check.passing();
    if (status != 0) {
        // After the run's report, which stays as a run gives it.
        if (explainer) printBeside(os, [] { return explainer(runtime.end.currentError); });
        return;
    }
    const ClockReading& at = check.clock;
    ScheduleValue hour = hourAt(check, at);
    unsigned hourNumber = static_cast<unsigned>(hour.tenths / 10);
    std::string time = shownTwoDigits(at.hours) + ":" + shownTwoDigits(at.minutes);
    std::string out = "At " + time + ":" + shownTwoDigits(at.seconds) + ", hour " + shownTwoDigits(hourNumber) + "\n";
    HourAnswer answer = queryHour(check, hour);
    auto found = check.files.find(kSettingsPath);
    if (answer.outcome != HourOutcome::Entry || found == check.files.end()) {
        out += "No entry in ZENTOR.INI for hour " + shownTwoDigits(hourNumber) + ": HALYX.INI stays as it is\n";
    } else {
        out += "Entry: ZENTOR.INI line " + std::to_string(answer.line) + ": " + shownBytes(answer.text) + "\n";
        out += "Limits: " + answer.upperLine + ", " + answer.lowerLine + "\n";
        out += rewriteShown(check, found->second, time);
    }
    printOut(os, out);
    // Read through the adapter itself, which the run's counting of the rewrite does not see.
    printBeside(os, [&] { return warningLines(scheduleWarnings(os, everyHour(os))) + warningLines(settingsWarnings(os)); });
}

}  // namespace

void printOut(Platform& host, const std::string& text, uint16_t handle) {
    for (size_t done = 0; done < text.size();) {
        size_t piece = std::min<size_t>(text.size() - done, 0x8000);
        DosAnswer written = host.writeHandle(handle, text.data() + done, static_cast<uint16_t>(piece));
        if (written.failed() || written.value == 0) return;
        done += written.value;
    }
}

void printBeside(Platform& host, const std::function<std::string()>& make) {
    // Without the handler by which --check ends as a run that runs out of memory ends.
    std::set_new_handler(nullptr);
    try {
        printOut(host, make(), kStandardError);
    } catch (const std::bad_alloc&) {
    }
}

int checkRun(Platform& host, const Options& options, const RunStorage& storage, FailureExplainer explain) {
    explainer = explain;
    // Nothing here allocates: the first allocation comes once the run can report its failure.
    CheckPlatform check(host, options.atGiven ? &options.at : nullptr, kSettingsPath, kSwapPath);
    check.atEnd = tellWhatWouldBe;
    checking = &check;
    initRuntime(runtime, check, storage);
    std::set_new_handler(runOutOfMemory);
    int status = programEntry(runtime);
    std::set_new_handler(nullptr);
    return status;
}

}  // namespace zentor
