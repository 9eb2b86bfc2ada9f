// The two keys that a run's rewrite sets, as the options write and name them: the upper limit's,
// then the lower limit's. The rewrite's own table is in src/app/settings_rewrite.cpp, which
// exports none; these must stay its texts.
#pragma once

namespace zentor {

struct LimitKey {
    const char* text;
    bool upper;  // the entry's upper limit follows it, else the lower
};

inline constexpr LimitKey kLimitKeys[] = {{"MAXMAXFRAME=", true}, {"MINMAXFRAME=", false}};

}  // namespace zentor
