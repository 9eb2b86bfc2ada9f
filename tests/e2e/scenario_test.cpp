// The shared scenarios, each run by the built zentor: standard output byte for byte, nothing on
// standard error, the exit status, and every file left in the directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "e2e/run_zentor.h"

namespace zentor::e2e {
namespace {

namespace fs = std::filesystem;

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::map<std::string, std::string> environmentOf(const fs::path& scenario) {
    std::map<std::string, std::string> variables;
    if (!fs::exists(scenario / "environment")) return variables;
    std::istringstream lines(readFile(scenario / "environment"));
    for (std::string line; std::getline(lines, line);) {
        size_t equals = line.find('=');
        if (equals != std::string::npos) variables[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return variables;
}

TEST(Scenarios, EachEndsAsItsFilesSay) {
    std::vector<fs::path> scenarios;
    // A scenario that sets the DOS version is for the DOS systems only; Linux is always DOS 5.00.
    for (const auto& entry : fs::directory_iterator(ZENTOR_SCENARIOS))
        if (!fs::exists(entry.path() / "version")) scenarios.push_back(entry.path());
    std::sort(scenarios.begin(), scenarios.end());
    ASSERT_FALSE(scenarios.empty());
    for (const fs::path& scenario : scenarios) {
        SCOPED_TRACE(scenario.filename().string());
        TempDirectory run;
        if (fs::exists(scenario / "before"))
            for (const auto& file : fs::directory_iterator(scenario / "before"))
                fs::copy_file(file.path(), run.path / file.path().filename());
        Outcome outcome = runZentor({run.path, trimmed(readFile(scenario / "clock")), environmentOf(scenario), {}});
        EXPECT_EQ(outcome.status, std::stoi(readFile(scenario / "status")));
        EXPECT_EQ(outcome.out, readFile(scenario / "stdout"));
        EXPECT_EQ(outcome.err, "");
        std::map<std::string, std::string> expected;
        if (fs::exists(scenario / "after")) expected = filesIn(scenario / "after");
        EXPECT_EQ(filesIn(run.path), expected);
    }
}

// --check on each scenario at its clock: a run that fails gives the same report and status, one
// that succeeds status 0, and neither changes a file or leaves a swap file.
TEST(Scenarios, CheckEndsAsTheRunAndChangesNothing) {
    for (const auto& entry : fs::directory_iterator(ZENTOR_SCENARIOS)) {
        const fs::path& scenario = entry.path();
        if (fs::exists(scenario / "version")) continue;
        SCOPED_TRACE(scenario.filename().string());
        TempDirectory run;
        if (fs::exists(scenario / "before"))
            for (const auto& file : fs::directory_iterator(scenario / "before"))
                fs::copy_file(file.path(), run.path / file.path().filename());
        std::map<std::string, std::string> before = filesIn(run.path);
        Launch launch{run.path, trimmed(readFile(scenario / "clock")), environmentOf(scenario), {}};
        launch.arguments = {"--check"};
        Outcome outcome = runZentor(launch);
        int status = std::stoi(readFile(scenario / "status"));
        EXPECT_EQ(outcome.status, status);
        if (status != 0) EXPECT_EQ(outcome.out, readFile(scenario / "stdout"));
        // Its warnings, or where it fails, the one line that explains the failure.
        if (status == 0) EXPECT_TRUE(onlyWarnings(outcome.err)) << outcome.err;
        else EXPECT_TRUE(outcome.err.rfind("zentor: ", 0) == 0 && outcome.err.find('\n') == outcome.err.size() - 1 &&
                         !onlyWarnings(outcome.err)) << outcome.err;
        EXPECT_EQ(filesIn(run.path), before);
    }
}

}  // namespace
}  // namespace zentor::e2e
