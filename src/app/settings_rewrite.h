// The engine settings rewrite: one line of HALYX.INI turned into its line of ZENTOR.SWP.
#pragma once

#include "app/field_value.h"
#include "run/string_space_layout.h"

namespace zentor {

struct Runtime;

// Upper-cases the line and replaces it by a key of kSettingKeys and its limit when it begins with
// that key. Takes the line's place: the line is released, the result returned.
Text rewriteLine(Runtime& rt, Text line, ScheduleValue upper, ScheduleValue lower);

}  // namespace zentor
