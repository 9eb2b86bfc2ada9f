// A run of the core of its own, for a question the options ask of a file: on a platform that
// passes every service on but ends the run by throwing instead of exiting, so that the next
// question can follow, and that keeps the report a failure prints.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "app/field_value.h"
#include "cli/passing_platform.h"
#include "errors/error_numbers.h"
#include "run/runtime.h"

namespace zentor {

class QueryPlatform final : public PassingPlatform {
public:
    // With `clock`, the clock reads that time; without, the clock's.
    QueryPlatform(Platform& next, const ClockReading* clock) : PassingPlatform(next), clock_(clock) {}
    ClockReading readClock() override { return clock_ ? *clock_ : next_.readClock(); }
    void consoleOutput(uint8_t character) override { console.push_back(static_cast<char>(character)); }
    uint8_t flushKeyboard(uint8_t) override { return 0; }
    [[noreturn]] void exitProgram(uint8_t status) override;

    std::string console;  // what the run printed: a failure's report

private:
    const ClockReading* clock_;
};

struct QueryRun {
    QueryPlatform os;
    std::vector<uint8_t> store;
    // Records with their buffers are large, and a query opens one file: they are left as they
    // are, for the run sets what it uses of a record as it opens a channel.
    std::unique_ptr<uint8_t[]> records;
    Runtime rt;

    QueryRun(Platform& next, const ClockReading* clock);

    std::string bytesOf(Text text) const;

    // Runs a step of the query; true when it ended the query's run.
    template <class Step>
    bool ends(Step step);

    // The line that a run writes in place of the line `bytes` for the limits.
    std::string rewritten(const std::string& bytes, ScheduleValue upper, ScheduleValue lower);
};

// How the query platform ends a run.
struct QueryEnd {
    uint8_t status;
};

template <class Step>
bool QueryRun::ends(Step step) {
    try {
        step();
        return false;
    } catch (const QueryEnd&) {
        return true;
    }
}

}  // namespace zentor
