// Start-up: version refusals, NO87, memory set-up, redirection and the break setting.
#include <gtest/gtest.h>

#include "app/start_up.h"
#include "errors/errors.h"
#include "support/sim_run.h"

namespace zentor::sim {
namespace {

std::vector<SimOp> opsOf(const SimDos& dos) {
    std::vector<SimOp> ops;
    for (const SimCall& call : dos.calls) ops.push_back(call.op);
    return ops;
}

TEST(StartUp, TheVersionDecidesWhetherTheProgramRuns) {
    struct Row {
        uint8_t major, minor;
        int status;  // -1: returned to the system
        std::string console;
    } rows[] = {
        {1, 25, -1, ""},
        {2, 0, 255, "\r\nrun-time error R6004\r\n- DOS 2.10 or later required"},
        {2, 9, 255, "\r\nrun-time error R6004\r\n- DOS 2.10 or later required"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.major) << "." << int(row.minor));
        SimRun run;
        run.dos.dosVersion = {row.major, row.minor};
        run.dos.putFile("C:\\ZENTOR.INI", "0741\r\n");
        EXPECT_EQ(run.runProgram(), row.status);
        EXPECT_EQ(run.dos.console, row.console);
        EXPECT_FALSE(run.dos.interruptsTakenOver);
        EXPECT_TRUE(run.dos.breakSettings.empty());
        EXPECT_EQ(run.dos.callCount(SimOp::Open), 0u);
    }
}

TEST(StartUp, StepsComeInTheirOrder) {
    SimRun run;
    run.dos.dosVersion = {2, 10};
    run.dos.breakFlag = 1;
    run.dos.setEnvironment({"NO87=x"});
    EXPECT_TRUE(startUp(run.rt));
    EXPECT_EQ(opsOf(run.dos), (std::vector<SimOp>{SimOp::Version, SimOp::Environment, SimOp::Write, SimOp::Write,
                                                  SimOp::TakeOverInterrupts, SimOp::ResizeMemory,
                                                  SimOp::ResizeMemory, SimOp::DeviceInformation,
                                                  SimOp::DeviceInformation, SimOp::BreakSetting,
                                                  SimOp::SetBreakSetting}));
    EXPECT_EQ(run.dos.breakSettings, std::vector<uint8_t>{0});
    EXPECT_EQ(run.rt.end.savedBreak, 1);
    EXPECT_EQ(run.rt.version.major, 2);
}

TEST(StartUp, ANonBlankNo87IsEchoed) {
    struct Row {
        std::vector<std::string> environment;
        std::string console;
    } rows[] = {
        {{}, ""},
        {{"PATH=C:\\", "COMSPEC=C:\\COMMAND.COM"}, ""},
        {{"NO87="}, ""},
        {{"NO87=   "}, ""},
        {{"NO87=  Coprocessor ignored "}, "Coprocessor ignored \r\n"},
        {{"PATH=C:\\", "NO87=1", "X=2"}, "1\r\n"},
        {{"NO87X=1"}, ""},
        {{"XNO87=1"}, ""},
        {{"no87=1"}, ""},
        {{"NO87=\t"}, "\t\r\n"},
        // Longer than a 16-bit count, as a Linux environment allows.
        {{"NO87=" + std::string(70000, 'x')}, std::string(70000, 'x') + "\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.console.substr(0, 40));
        SimRun run;
        run.dos.setEnvironment(row.environment);
        EXPECT_TRUE(startUp(run.rt));
        EXPECT_EQ(run.dos.console, row.console);
    }
}

TEST(StartUp, MemoryThatTheSystemMishandlesIsRefused) {
    struct Row {
        const char* what;
        uint16_t available;
        std::vector<SimFault> faults;
        std::string console;  // empty: set up as it should be
    } rows[] = {
        {"refused, then granted", 0x8000, {}, ""},
        {"the whole address space granted", 0xFFFF, {}, "DOS memory-arena error"},
        {"the chain damaged at the first request", 0x8000,
         {SimFault::dosError(opBit(SimOp::ResizeMemory), 1, dos::kArenaTrashed)}, "DOS memory-arena error"},
        {"another failure at the first request", 0x8000,
         {SimFault::dosError(opBit(SimOp::ResizeMemory), 1, dos::kInvalidBlock)}, "Far heap corrupt"},
        {"the offered size refused", 0x8000,
         {SimFault::dosError(opBit(SimOp::ResizeMemory), 2, dos::kNotEnoughMemory)}, "DOS memory-arena error"},
        {"the chain damaged at the second request", 0x8000,
         {SimFault::dosError(opBit(SimOp::ResizeMemory), 2, dos::kArenaTrashed)}, "DOS memory-arena error"},
        {"another failure at the second request", 0x8000,
         {SimFault::dosError(opBit(SimOp::ResizeMemory), 2, dos::kInvalidBlock)}, "Far heap corrupt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SimRun run;
        run.dos.memoryAvailable = row.available;
        for (const SimFault& fault : row.faults) run.dos.faults.add(fault);
        std::optional<int> status = run.exitOf([&] { startUp(run.rt); });
        EXPECT_EQ(run.dos.console, row.console);
        if (row.console.empty()) {
            EXPECT_EQ(status, std::nullopt);
            continue;
        }
        EXPECT_EQ(status, 255);
        EXPECT_TRUE(run.dos.breakSettings.empty());
    }
}

TEST(StartUp, RedirectionIsAFileOrADeviceOtherThanTheConsole) {
    constexpr uint16_t kConsoleIn = dos::kIsDevice | dos::kConsoleInput;
    constexpr uint16_t kConsoleOut = dos::kIsDevice | dos::kConsoleOutput;
    constexpr uint16_t kNulDeviceInfo = dos::kIsDevice | dos::kNulDevice;
    constexpr uint16_t kFileOnC = 0x0002;
    struct Row {
        uint16_t input, output;
        bool inputRedirected, outputRedirected;
    } rows[] = {
        {kConsoleIn, kConsoleOut, false, false},
        {kConsoleIn, kFileOnC, false, true},
        {kFileOnC, kConsoleOut, true, false},
        {kNulDeviceInfo, kConsoleOut, true, false},
        {kConsoleIn | dos::kConsoleOutput, kConsoleIn | dos::kConsoleOutput, false, false},
        {kConsoleIn, kNulDeviceInfo, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.input << " " << row.output);
        SimRun run;
        run.dos.inputDeviceInfo = row.input;
        run.dos.outputDeviceInfo = row.output;
        EXPECT_TRUE(startUp(run.rt));
        EXPECT_EQ(run.rt.end.inputRedirected, row.inputRedirected);
        EXPECT_EQ(run.rt.end.outputRedirected, row.outputRedirected);
    }
}

}  // namespace
}  // namespace zentor::sim
