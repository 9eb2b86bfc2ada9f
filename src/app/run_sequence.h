// The run sequence: the program's own logic, from the clock hour to the replaced settings file.
#pragma once

#include <stdint.h>

namespace zentor {

struct Runtime;

// The file names, fixed and relative to the current drive and directory.
constexpr char kScheduleFile[] = "ZENTOR.INI";
constexpr char kSettingsFile[] = "HALYX.INI";
constexpr char kSwapFile[] = "ZENTOR.SWP";

// The call sites of the run sequence. Each is the failure location's offset where the host
// gives fixed locations; on DOS the location is the call's real return address.
enum CallSite : uint16_t {
    kSiteOpenSchedule = 0x0020,
    kSiteLookup = 0x0030,
    kSiteCloseAllNoEntry = 0x0031,
    kSiteEndNoEntry = 0x0032,
    kSiteCloseSchedule = 0x0033,
    kSiteOpenSettings = 0x0040,
    kSiteOpenSwap = 0x0050,
    kSiteAtEnd = 0x0060,
    kSiteReadLine = 0x0061,
    kSiteRewrite = 0x0062,
    kSiteWriteLine = 0x0063,
    kSiteCloseAll = 0x0071,
    kSiteDelete = 0x0072,
    kSiteRename = 0x0073,
    kSiteEnd = 0x0074,
};

// Start-up, then the run sequence; returns only when the system is too old to run on at all.
int programEntry(Runtime& rt);

// One run, from the clock reading to its end; never returns.
[[noreturn]] void runSequence(Runtime& rt);

}  // namespace zentor
