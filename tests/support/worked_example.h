// The files of the worked example: a schedule with an entry for 07, and an engine settings file.
#pragma once

namespace zentor::sim {

inline constexpr char kExampleSchedule[] = "# hourly limits\r\n0741\r\n0730\r\n2373\r\n";
inline constexpr char kExampleSettings[] = "[Engine]\r\nmaxmaxframe=7\r\nNote=keep\r\nMINMAXFRAME=3\r\n\r\n";
inline constexpr char kExampleRewritten[] = "[ENGINE]\r\nMAXMAXFRAME=4\r\nNOTE=KEEP\r\nMINMAXFRAME=1\r\n\r\n";

}  // namespace zentor::sim
