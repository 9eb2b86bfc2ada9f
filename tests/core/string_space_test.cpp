// The string space: room runs out with 14, released room is found again, joins stop at 32,767.
#include <gtest/gtest.h>

#include "strings/string_space.h"
#include "support/sim_run.h"

namespace zentor::sim {
namespace {

TEST(StringSpace, TextThatFindsNoRoomRaisesOutOfStringSpace) {
    SimRun run(100);
    Text a = run.text(std::string(60, 'a'));
    EXPECT_EQ(run.errorOf([&] { run.text(std::string(60, 'b')); }), kOutOfStringSpace);
    EXPECT_EQ(run.bytesOf(a), std::string(60, 'a'));
}

TEST(StringSpace, ReleasedRoomIsUsedAgainAndLiveTextsSurviveTheMove) {
    SimRun run(100);
    Text a = run.text(std::string(30, 'a'));
    Text b = run.text(std::string(30, 'b'));
    Text c = run.text(std::string(30, 'c'));
    releaseText(run.rt.strings, a);
    releaseText(run.rt.strings, c);
    // 30 bytes at the top and 30 below b are free, but only moving b makes them one piece.
    Text d = run.text(std::string(60, 'd'));
    EXPECT_EQ(run.bytesOf(b), std::string(30, 'b'));
    EXPECT_EQ(run.bytesOf(d), std::string(60, 'd'));
    EXPECT_EQ(textLength(run.rt.strings, a), 0);
}

TEST(StringSpace, EveryTextCountsItsBytesAndATwoByteHeader) {
    SimRun run(64);
    Text fits = run.text(std::string(62, 'x'));
    releaseText(run.rt.strings, fits);
    EXPECT_EQ(run.errorOf([&] { run.text(std::string(63, 'x')); }), kOutOfStringSpace);
}

TEST(StringSpace, EmptyTextsTakeNoRoom) {
    SimRun run(4);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(run.text("").slot, 0);
}

TEST(StringSpace, JoiningBeyond32767BytesRaisesIllegalFunctionCall) {
    SimRun run;
    Text head = run.text(std::string(32000, 'h'));
    std::string tail(767, 't');
    Text joined = joinText(run.rt, head, reinterpret_cast<const uint8_t*>(tail.data()), 767);
    EXPECT_EQ(textLength(run.rt.strings, joined), 32767);
    releaseText(run.rt.strings, joined);
    EXPECT_EQ(run.errorOf([&] { joinText(run.rt, head, reinterpret_cast<const uint8_t*>(tail.data()), 768); }),
              kIllegalFunctionCall);
}

TEST(StringSpace, MidTextCopiesWhatLiesWithinTheSource) {
    SimRun run;
    Text line = run.text("1473 rest");
    struct Row {
        uint16_t start, count;
        std::string expected;
    } rows[] = {{0, 2, "14"}, {2, 1, "7"}, {3, 1, "3"}, {8, 5, "t"}, {9, 1, ""}, {40, 2, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        Text piece = midText(run.rt, line, row.start, row.count);
        EXPECT_EQ(run.bytesOf(piece), row.expected);
        releaseText(run.rt.strings, piece);
    }
}

}  // namespace
}  // namespace zentor::sim
