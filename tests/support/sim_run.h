// A run of the core on a fresh simulated DOS, and ways to watch it end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "errors/error_numbers.h"
#include "run/runtime.h"
#include "sim/sim_dos.h"

namespace zentor::sim {

struct SimRun {
    SimDos dos;
    Runtime rt;
    std::vector<uint8_t> stringStore;
    // Records with their buffers, left as they are, as a program's own storage would be: the run
    // sets what it uses of a record as it opens a channel, and a buffer is large.
    std::unique_ptr<uint8_t[]> records;

    explicit SimRun(uint16_t stringCapacity = kLargestStringSpace, uint16_t recordCount = 255);

    // The version both the simulated system reports and the run believes it found.
    void setVersion(uint8_t major, uint8_t minor);

    // The exit status when `step` ends the program, nothing when it returns.
    template <class Step>
    std::optional<int> exitOf(Step&& step) {
        try {
            step();
        } catch (const SimExit& exit) {
            return exit.status;
        }
        return std::nullopt;
    }

    // The error number that `step` raised, 0 when it returned.
    template <class Step>
    ErrorNumber errorOf(Step&& step) {
        std::optional<int> status = exitOf(step);
        return status ? rt.end.currentError : kNoFailure;
    }

    // The whole program, start-up included: its exit status, or -1 when it returned to the
    // system without exiting.
    int runProgram();

    // Text helpers for tests.
    Text text(const std::string& bytes);
    std::string bytesOf(Text text) const;
    // Texts made and not yet released.
    size_t liveTexts() const;
};

}  // namespace zentor::sim
