// Canonical paths: the drive, the current directory, 8.3 components, dots and forbidden bytes.
#include <gtest/gtest.h>

#include "io/channels.h"
#include "support/sim_run.h"

namespace zentor::sim {
namespace {

struct PathRow {
    const char* name;
    const char* path;  // expected path, or nullptr when `error` is raised
    uint16_t error;
    bool pattern;
};

void checkRows(SimRun& run, const std::vector<PathRow>& rows) {
    for (const PathRow& row : rows) {
        SCOPED_TRACE(row.name);
        CanonicalPath result{};
        uint16_t error = run.errorOf([&] { result = canonicalPath(run.rt, row.name); });
        EXPECT_EQ(error, row.error);
        if (!row.path) continue;
        EXPECT_STREQ(result.path, row.path);
        EXPECT_EQ(result.pattern, row.pattern);
    }
}

TEST(CanonicalPath, NamesAtTheRootOfTheCurrentDrive) {
    SimRun run;
    run.dos.addDrive('D');
    checkRows(run, {
                       {"zentor.ini", "C:\\ZENTOR.INI", 0, false},
                       {"ABCDEFGHI", "C:\\ABCDEFGH.I", 0, false},
                       {"NAME.TEXT", "C:\\NAME.TEX", 0, false},
                       {"ABCDEFGHIJKL", "C:\\ABCDEFGH.IJK", 0, false},
                       {"ABCDEFGH.TXT", "C:\\ABCDEFGH.TXT", 0, false},
                       {"ABCDEFGHI.TXT", nullptr, kBadFileName, false},
                       {"A.B.C", nullptr, kBadFileName, false},
                       {"d:halyx.ini", "D:\\HALYX.INI", 0, false},
                       {"D:\\sub/x", "D:\\SUB/X", 0, false},
                       {"/x", "C:/X", 0, false},
                       {"caf\x82.ini", "C:\\CAF\x82.INI", 0, false},
                       {"a b", "C:\\A B", 0, false},
                       {"*.INI", "C:\\*.INI", 0, true},
                       {"HALYX.IN?", "C:\\HALYX.IN?", 0, true},
                   });
}

TEST(CanonicalPath, DotsAreResolvedAgainstTheCurrentDirectory) {
    SimRun run;
    run.dos.makeDirectory("C:\\GAMES");
    run.dos.makeDirectory("C:\\GAMES\\HALYX");
    run.dos.drives['C'].currentDirectory = "GAMES\\HALYX";
    checkRows(run, {
                       {"halyx.ini", "C:\\GAMES\\HALYX\\HALYX.INI", 0, false},
                       {".\\x", "C:\\GAMES\\HALYX\\X", 0, false},
                       {"..\\x", "C:\\GAMES\\X", 0, false},
                       {"..\\..\\x", "C:\\X", 0, false},
                       {"..\\..\\..\\x", nullptr, kBadFileName, false},
                       {"\\x", "C:\\X", 0, false},
                       {"\\a\\..\\b", "C:\\B", 0, false},
                       {"\\..\\x", nullptr, kBadFileName, false},
                       {".x", nullptr, kBadFileName, false},
                       {"...", nullptr, kBadFileName, false},
                       {"a\\.b", nullptr, kBadFileName, false},
                   });
}

TEST(CanonicalPath, DrivesThatTheSystemRejectsAreUnavailable) {
    SimRun run;
    checkRows(run, {
                       {"E:X", nullptr, kDeviceUnavailable, false},
                       {"@:X", nullptr, kDeviceUnavailable, false},
                       {"1:X", nullptr, kDeviceUnavailable, false},
                   });
    // "@" would be drive 0, which the system takes for the current drive: it must not be asked.
    EXPECT_EQ(run.dos.callCount(SimOp::FreeSpace), 2u);
}

TEST(CanonicalPath, ForbiddenBytesAreBadFileNames) {
    SimRun run;
    std::string forbidden = "\"+,:;<=>[]|\x01\x1f";
    for (char c : forbidden) {
        std::string name = std::string("AB") + c + "C";
        SCOPED_TRACE(name);
        EXPECT_EQ(run.errorOf([&] { canonicalPath(run.rt, name.c_str()); }), kBadFileName);
    }
}

TEST(CanonicalPath, PathsOfUpTo129CharactersAreAllowed) {
    SimRun run;
    std::string directories;
    for (int i = 0; i < 13; ++i) directories += "ABCDEFGH\\";
    std::string longest = directories + "ABCDE.FGH";  // "C:\" and 126 more
    CanonicalPath fits = canonicalPath(run.rt, longest.c_str());
    EXPECT_EQ(std::string(fits.path), "C:\\" + longest);
    EXPECT_EQ(std::string(fits.path).size(), 129u);
    std::string tooLong = directories + "ABCDEF.GHI";
    EXPECT_EQ(run.errorOf([&] { canonicalPath(run.rt, tooLong.c_str()); }), kBadFileName);
}

TEST(CanonicalPath, ADriveOrDirectoryTheSystemCannotGiveIsUnavailable) {
    for (SimOp op : {SimOp::FreeSpace, SimOp::CurrentDirectory}) {
        SimRun run;
        run.dos.faults.add(SimFault::dosError(opBit(op), 1, dos::kInvalidDrive));
        EXPECT_EQ(run.errorOf([&] { canonicalPath(run.rt, "X"); }), kDeviceUnavailable);
    }
}

}  // namespace
}  // namespace zentor::sim
