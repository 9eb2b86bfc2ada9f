// Every platform call of a rewriting run made to fail, one run per call and per kind of failure:
// each run ends with status 0 and the new settings, or with complete reports, status 255 and
// the files as the step that failed must leave them.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "app/run_sequence.h"
#include "errors/errors.h"
#include "support/reports.h"
#include "support/sim_run.h"
#include "support/worked_example.h"

namespace zentor::sim {
namespace {

// The worked example, grown past one buffer so that lines are also written out mid-loop.
struct Example {
    std::string schedule = kExampleSchedule;
    std::string settings = kExampleSettings;
    std::string rewritten = kExampleRewritten;

    Example() {
        for (int i = 0; i < 40; ++i) {
            std::string n = std::to_string(100 + i);
            settings += "Key" + n + "=value\r\n";
            rewritten += "KEY" + n + "=VALUE\r\n";
        }
    }
};

bool isPrefix(const std::string& part, const std::string& whole) { return whole.compare(0, part.size(), part) == 0; }

// The locations of the reports on the console, which must hold nothing but complete reports.
std::vector<uint16_t> reportLocations(const std::string& console) {
    static const std::regex report("\r\n([^\r\n]+) in module ZENTOR   at address 0000:([0-9A-F]{4})\r\n");
    std::vector<uint16_t> locations;
    auto next = console.cbegin();
    std::smatch match;
    while (next != console.cend()) {
        if (!std::regex_search(next, console.cend(), match, report, std::regex_constants::match_continuous)) {
            ADD_FAILURE() << "not a report: " << std::string(next, console.cend());
            break;
        }
        EXPECT_STRNE(errorText(kNoFailure), match[1].str().c_str());
        locations.push_back(static_cast<uint16_t>(std::stoi(match[2].str(), nullptr, 16)));
        next = match[0].second;
    }
    return locations;
}

void checkWhatStays(const SimDos& dos, const Example& example, uint16_t site) {
    const std::vector<SimOp>& fired = dos.faults.fired();
    std::optional<std::string> settings = dos.fileBytes("C:\\HALYX.INI");
    std::optional<std::string> swap = dos.fileBytes("C:\\ZENTOR.SWP");
    EXPECT_EQ(dos.fileBytes("C:\\ZENTOR.INI"), example.schedule);
    // Never both: no settings file, and no complete new one waiting under the swap name.
    EXPECT_TRUE(settings || swap == example.rewritten);
    if (swap) {
        EXPECT_TRUE(isPrefix(*swap, example.rewritten)) << *swap;
    }
    switch (site) {
    case kSiteOpenSchedule:
    case kSiteLookup:
    case kSiteCloseSchedule:
    case kSiteOpenSettings:
        EXPECT_EQ(settings, example.settings);
        EXPECT_EQ(swap, std::nullopt);
        break;
    case kSiteOpenSwap:
        // Created, but never written: at most an empty file.
        EXPECT_EQ(settings, example.settings);
        EXPECT_EQ(swap.value_or(""), "");
        break;
    case kSiteAtEnd:
    case kSiteReadLine:
    case kSiteRewrite:
    case kSiteWriteLine:
    case kSiteCloseAll:
        EXPECT_EQ(settings, example.settings);
        EXPECT_TRUE(swap);
        break;
    case kSiteDelete:
        // Deleted already when it is the search for a further match that fails.
        if (fired == std::vector<SimOp>{SimOp::FindNext}) {
            EXPECT_EQ(settings, std::nullopt);
        } else {
            EXPECT_EQ(settings, example.settings);
        }
        EXPECT_EQ(swap, example.rewritten);
        break;
    case kSiteRename:
        EXPECT_EQ(settings, std::nullopt);
        EXPECT_EQ(swap, example.rewritten);
        break;
    default:
        ADD_FAILURE() << "a failure at an unexpected place: " << std::hex << site;
    }
}

struct FaultKind {
    const char* what;
    SimFault (*make)(uint32_t nth);
};

const FaultKind kKinds[] = {
    {"access denied", [](uint32_t n) { return SimFault::dosError(kFailingOps, n, dos::kAccessDenied); }},
    {"sharing violation",
     [](uint32_t n) { return SimFault::dosError(kFailingOps, n, dos::kAccessDenied, dos::kSharingViolation); }},
    {"file not found", [](uint32_t n) { return SimFault::dosError(kFailingOps, n, dos::kFileNotFound); }},
    {"too many files", [](uint32_t n) { return SimFault::dosError(kFailingOps, n, dos::kTooManyOpenFiles); }},
    {"invalid handle", [](uint32_t n) { return SimFault::dosError(kFailingOps, n, dos::kInvalidHandle); }},
    {"drive not ready", [](uint32_t n) { return SimFault::device(kFailingOps, n, dos::kDriveNotReady); }},
    {"write-protected", [](uint32_t n) { return SimFault::device(kFailingOps, n, dos::kWriteProtected); }},
    {"general failure", [](uint32_t n) { return SimFault::device(kFailingOps, n, dos::kGeneralFailure); }},
    {"disk full, nothing stored", [](uint32_t n) { return SimFault::shortWrite(n, 0); }},
    {"disk full, one byte stored", [](uint32_t n) { return SimFault::shortWrite(n, 1); }},
};

TEST(RunFaults, EveryCallFailingLeavesTheFilesAsItsStepMust) {
    const Example example;
    for (const FaultKind& kind : kKinds) {
        int failedRuns = 0;
        for (uint32_t nth = 1;; ++nth) {
            SCOPED_TRACE(testing::Message() << kind.what << " at call " << nth);
            SimRun run;
            run.dos.redirectOutput();
            run.dos.clock = {7, 15, 0, 0};
            run.dos.putFile("C:\\ZENTOR.INI", example.schedule);
            run.dos.putFile("C:\\HALYX.INI", example.settings);
            run.dos.faults.add(kind.make(nth));
            int status = run.runProgram();
            // Only a close that failed can leave its handle open.
            const std::vector<SimOp>& fired = run.dos.faults.fired();
            EXPECT_EQ(run.dos.openHandles(), fired == std::vector<SimOp>{SimOp::Close} ? 1u : 0u);
            if (status == 0) {
                // A fault that changes nothing, such as a failed search for a further match.
                EXPECT_EQ(run.dos.console, "");
                EXPECT_EQ(run.dos.fileBytes("C:\\HALYX.INI"), example.rewritten);
                EXPECT_EQ(run.dos.fileBytes("C:\\ZENTOR.SWP"), std::nullopt);
                if (run.dos.faults.injected() == 0) break;
                continue;
            }
            ++failedRuns;
            ASSERT_EQ(status, 255);
            if (run.dos.console == "DOS memory-arena error" || run.dos.console == "Far heap corrupt") {
                EXPECT_EQ(run.dos.fileBytes("C:\\HALYX.INI"), example.settings);
                continue;
            }
            std::vector<uint16_t> locations = reportLocations(run.dos.console);
            ASSERT_FALSE(locations.empty());
            // A failure while the files are closed carries the location of the first one.
            for (uint16_t location : locations) EXPECT_EQ(location, locations.front());
            checkWhatStays(run.dos, example, locations.front());
        }
        // At least the two writes of the swap file fail, whatever the kind.
        EXPECT_GE(failedRuns, 2) << kind.what;
    }
}

// What the adapters rely on from the order of the calls (platform.h): console output that follows
// a delete is the failure report, never output between the delete and its rename, and the key
// wait comes once every file is closed. The Linux adapter lets held signals through at the one
// and gives its directory up at the other.
TEST(RunFaults, AfterADeleteOnlyTheReportIsOutputAndTheKeyWaitComesLast) {
    const Example example;
    bool sawTheDelete = false;
    for (uint32_t nth = 1;; ++nth) {
        SCOPED_TRACE(testing::Message() << "access denied at call " << nth);
        SimRun run;
        run.dos.clock = {7, 15, 0, 0};
        run.dos.keysToCome = {'k'};
        run.dos.putFile("C:\\ZENTOR.INI", example.schedule);
        run.dos.putFile("C:\\HALYX.INI", example.settings);
        run.dos.faults.add(kKinds[0].make(nth));
        int status = run.runProgram();
        const std::vector<SimCall>& calls = run.dos.calls;
        auto isOp = [](SimOp op) { return [op](const SimCall& call) { return call.op == op; }; };
        auto deleted = std::find_if(calls.begin(), calls.end(), isOp(SimOp::Delete));
        auto renamed = std::find_if(deleted, calls.end(), isOp(SimOp::Rename));
        if (renamed != calls.end()) {
            EXPECT_EQ(std::count_if(deleted, renamed, isOp(SimOp::ConsoleOutput)), 0);
        }
        auto written = std::count_if(calls.begin(), deleted, isOp(SimOp::ConsoleOutput));
        std::string afterDelete = run.dos.console.substr(static_cast<size_t>(written));
        if (deleted != calls.end()) {
            sawTheDelete = true;
            const std::string prompt = kPrompt;
            if (status == 0) {
                EXPECT_EQ(afterDelete, "");
            } else {
                ASSERT_TRUE(afterDelete.ends_with(prompt)) << afterDelete;
                EXPECT_FALSE(reportLocations(afterDelete.substr(0, afterDelete.size() - prompt.size())).empty());
            }
        }
        // Only a close that failed can leave its handle open.
        size_t leftOpen = run.dos.faults.fired() == std::vector<SimOp>{SimOp::Close} ? 1u : 0u;
        for (const SimCall& call : calls) {
            if (call.op == SimOp::FlushKeyboard && call.count == dos::kWaitWithoutEcho) {
                EXPECT_EQ(call.openFiles, leftOpen);
            }
        }
        if (run.dos.faults.injected() == 0) break;
    }
    EXPECT_TRUE(sawTheDelete);
}

}  // namespace
}  // namespace zentor::sim
