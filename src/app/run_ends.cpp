// The two ends of a run: the normal end, and a failure with its report and key prompt.
#include "app/run_ends.h"
#include "errors/errors.h"
#include "io/channels.h"
#include "io/console_text.h"
#include "run/runtime.h"

namespace zentor {
namespace {

constexpr char kModuleName[] = "ZENTOR  ";  // the module name field is always eight characters
constexpr uint16_t kPauseRounds = 200;
constexpr uint16_t kPauseIterations = 1000;

void writeReport(Runtime& rt, ErrorNumber n) {
    sayLineEnd(rt);
    say(rt, errorText(n));
    if (!isMemoryFailure(n)) {
        say(rt, " in ");
        say(rt, "module ");
        say(rt, kModuleName);
        say(rt, " at address ");
        sayHex4(rt, rt.location.segment);
        say(rt, ":");
        sayHex4(rt, rt.location.offset);
    }
    sayLineEnd(rt);
}

void keyPrompt(Runtime& rt) {
    sayLineEnd(rt);
    say(rt, "Hit any key to return to system");
    // A short pause before the keyboard is flushed, so that a key still bouncing is not taken.
    for (uint16_t round = 0; round < kPauseRounds; ++round)
        for (uint16_t i = 0; i < kPauseIterations; ++i) spinOnce();
    rt.os->flushKeyboard(dos::kWaitWithoutEcho);
    rt.os->flushKeyboard(0);
    sayLineEnd(rt);
}

}  // namespace

void endRun(Runtime& rt) {
    rt.end.currentError = kNoFailure;
    // A failure while the files are closed becomes this run's failure and ends it instead.
    closeAllChannels(rt);
    rt.os->setBreakSetting(rt.end.savedBreak);
    exitTo(rt, rt.end.exitStatus);
}

void raiseError(Runtime& rt, ErrorNumber n) {
    rt.end.currentError = n;
    rt.end.exitStatus = dos::kFailureStatus;
    writeReport(rt, n);
    // A file that fails to close raises again from here: that report follows this one, the
    // failed file is already dropped, the rest are closed, and only that last raise goes on
    // to the prompt and the exit.
    closeAllChannels(rt);
    if (!isMemoryFailure(n)) {
        if (!rt.end.inputRedirected && !rt.end.outputRedirected) keyPrompt(rt);
        rt.os->setBreakSetting(rt.end.savedBreak);
    }
    exitTo(rt, rt.end.exitStatus);
}

}  // namespace zentor
