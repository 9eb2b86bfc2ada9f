// The engine settings rewrite: one line of HALYX.INI turned into its line of ZENTOR.SWP.
#pragma once

#include "app/hourly_schedule.h"
#include "run/text.h"

namespace zentor {

struct Runtime;

// Upper-cases the line and replaces it by "MAXMAXFRAME=" or "MINMAXFRAME=" and its limit when
// it begins with that key. Takes the line's place: the line is released, the result returned.
Text rewriteLine(Runtime& rt, Text line, ScheduleValue upper, ScheduleValue lower);

// The rewrite of the next lines of channel `from` to channel `to`, as long as each lies whole in
// its buffer: the line and the texts its rewrite makes would be made and released again without
// a trace, so the line goes from buffer to buffer, upper-cased, or as its key and limit when it
// sets one. As many lines go as can; the first line that cannot is left for the steps in full.
// May fail as writeLine may.
void rewriteBufferedLines(Runtime& rt, uint16_t from, uint16_t to, ScheduleValue upper, ScheduleValue lower);

}  // namespace zentor
