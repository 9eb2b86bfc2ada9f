// Every line of a file as a run reads it, one after another, on a query run: the one loop over a
// file's lines for the questions the options ask of ZENTOR.INI and HALYX.INI.
#pragma once

#include <stdint.h>

#include <string>

#include "app/run_sequence.h"
#include "cli/query_run.h"
#include "errors/error_numbers.h"
#include "io/channels.h"
#include "strings/string_space.h"

namespace zentor {

// Whole: every line was given; Left: the visit left the file at a line; Stops: the visit of a
// line raised an error; Unreadable: a line could not be read whole (32,767 bytes or more, a read
// that fails); Fails: the file could not be opened or closed.
enum class LinesEnd : uint8_t { Whole, Left, Stops, Unreadable, Fails };

struct LinesRead {
    LinesEnd end = LinesEnd::Whole;
    uint32_t line = 0;               // Whole: how many lines; otherwise the line it ended at, from 1
    ErrorNumber error = kNoFailure;  // Stops, Unreadable, Fails: what ended the run
    std::string report;              // Fails: the report a run gives, as it would print it
};

// The file opened on a channel of the run, where a run's failure there would be at `openSite`;
// each line read, at `readSite`, and given to `visit(line, number)`, which may raise (the reading
// stops there) or return false (the file is left there), and may release the line (which is
// released after it otherwise); then the file closed.
template <class Visit>
LinesRead readLines(QueryRun& run, const char* name, CallSite openSite, CallSite readSite, Visit visit) {
    constexpr uint16_t kChannel = 1;
    Runtime& rt = run.rt;
    LinesRead read;
    auto failed = [&] {
        read.end = LinesEnd::Fails;
        read.error = rt.end.currentError;
        read.report = run.os.console;
        return read;
    };
    auto stopped = [&](LinesEnd end) {
        read.end = end;
        read.error = rt.end.currentError;
        return read;
    };
    rt.location = FailureLocation{0x0000, openSite};
    if (run.ends([&] { openChannel(rt, name, kChannel, ChannelMode::Input); })) return failed();
    rt.location = FailureLocation{0x0000, readSite};
    for (;;) {
        bool atEnd = false;
        Text line = kEmptyText;
        ++read.line;
        if (run.ends([&] {
                atEnd = channelAtEnd(rt, kChannel);
                if (!atEnd) line = readLine(rt, kChannel);
            }))
            return stopped(LinesEnd::Unreadable);
        if (atEnd) {
            --read.line;
            break;
        }
        bool goOn = true;
        if (run.ends([&] { goOn = visit(line, read.line); })) return stopped(LinesEnd::Stops);
        releaseText(rt.strings, line);
        if (!goOn) {
            read.end = LinesEnd::Left;
            break;
        }
    }
    if (run.ends([&] { closeAllChannels(rt); })) return failed();
    return read;
}

}  // namespace zentor
