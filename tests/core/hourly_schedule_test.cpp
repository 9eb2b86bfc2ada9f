// The hourly schedule: the rounded clock hour, the field value rule and the lookup.
#include <gtest/gtest.h>

#include "app/schedule_hour.h"
#include "app/schedule_lookup.h"
#include "io/channels.h"
#include "support/sim_run.h"

namespace zentor::sim {
namespace {

TEST(ScheduleHour, TheClockIsRoundedToTheNearestSecond) {
    struct Row {
        ClockReading clock;
        int16_t hour;
    } rows[] = {
        {{0, 0, 0, 0}, 0},      {{9, 59, 59, 49}, 9},  {{9, 59, 59, 50}, 10}, {{23, 59, 59, 99}, 0},
        {{13, 59, 59, 49}, 13}, {{13, 59, 59, 50}, 14}, {{23, 59, 59, 50}, 0}, {{13, 58, 59, 99}, 13},
        {{13, 59, 58, 99}, 13}, {{7, 15, 0, 0}, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.clock.hours) << ":" << int(row.clock.minutes) << ":"
                                        << int(row.clock.seconds) << "." << int(row.clock.hundredths));
        SimRun run;
        run.dos.clock = row.clock;
        EXPECT_EQ(scheduleHour(run.rt), wholeValue(row.hour));
        EXPECT_EQ(run.dos.callCount(SimOp::ReadClock), 1u);
    }
}

TEST(FieldValue, EveryRowOfTheRule) {
    struct Row {
        std::string field;
        int16_t tenths;
    } rows[] = {
        {"07", 70},  {"7", 70},   {" 7", 70},  {"7 ", 70},  {"+7", 70},  {"12", 120}, {"5.", 50},  {"5E", 50},
        {"5-", 50},  {"5%", 50},  {"-5", -50}, {"-0", 0},   {".5", 5},   {".0", 0},   {"&7", 70},  {"&0", 0},
        {"&8", 0},   {"&", 0},    {"-", 0},    {"+", 0},    {".", 0},    {"E5", 0},   {"ab", 0},   {"", 0},
        {"24", 240}, {"99", 990}, {"\t7", 70}, {"7\n", 70}, {"\r\r", 0}, {"  ", 0},   {"-@", 0},   {"-#", 0},
        {"-!", 0},   {"+@", 0},   {".#", 0},   {"5@", 50},  {"5#", 50},  {"5!", 50},  {"&@", 0},   {"&a", 0},
        {"#7", 0},   {"D5", 0},   {"\x82" "7", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        SimRun run;
        EXPECT_EQ(fieldValue(run.rt, run.text(row.field)).tenths, row.tenths);
    }
}

TEST(FieldValue, FieldsThatAreNotValuesAreTypeMismatches) {
    for (const char* field : {"-%", "-&", "+%", "+&", ".%", ".&", "D%", "D&", "D@", "E%", "E&", "E@", "d%", "d&",
                              "d@", "e%", "e&", "e@"}) {
        SCOPED_TRACE(field);
        SimRun run;
        EXPECT_EQ(run.errorOf([&] { fieldValue(run.rt, run.text(field)); }), kTypeMismatch);
    }
}

struct LookupRow {
    const char* what;
    std::string schedule;
    int16_t hour;
    bool found;
    int16_t upper;
    int16_t lower;
    std::string nextLine;  // what the schedule still gives after the lookup
};

TEST(ScheduleLookup, TheFirstMatchingEntryWins) {
    const LookupRow rows[] = {
        {"the worked example", "# comment\r\n0741\r\n0730\r\n2373\r\n", 7, true, 4, 1, "0730"},
        {"no entry for the hour", "# comment\r\n0741\r\n0730\r\n2373\r\n", 12, false, 0, 0, ""},
        {"empty file", "", 5, false, 0, 0, ""},
        {"comments only", "#0741\r\n#\r\n", 7, false, 0, 0, ""},
        {"1473 and more", "1473 whatever\r\nx\r\n", 14, true, 7, 3, "x"},
        {"a lone 7", "7\r\n", 7, true, 0, 0, ""},
        {"a lone 12", "12\r\n", 12, true, 0, 0, ""},
        {"123", "123\r\n", 12, true, 3, 0, ""},
        {"blank then 7", " 741\r\n", 7, true, 4, 1, ""},
        {"7 then blank", "7 41\r\n", 7, true, 4, 1, ""},
        {"7 then a letter", "7x41\r\n", 7, true, 4, 1, ""},
        {"plus 7", "+741\r\n", 7, true, 4, 1, ""},
        {"minus 0 is hour 0", "-012\r\n", 0, true, 1, 2, ""},
        {"minus 5 is no hour", "-512\r\n", 5, false, 0, 0, ""},
        {"point 5 is no hour", ".512\r\n", 0, false, 0, 0, ""},
        {"24 is no hour", "2412\r\n", 0, false, 0, 0, ""},
        {"99 is no hour", "9912\r\n", 9, false, 0, 0, ""},
        {"an empty line is hour 0", "\r\n0055\r\n", 0, true, 0, 0, "0055"},
        {"a heading is hour 0, limits its own", "[Port1]\r\n0055\r\n", 0, true, 0, 0, "0055"},
        {"a word with digits is hour 0", "ab34\r\n", 0, true, 3, 4, ""},
        {"a blank and # is an entry for hour 0", " #56\r\n", 0, true, 5, 6, ""},
        {"# is a comment even if it looks like an entry", "#0012\r\n0034\r\n", 0, true, 3, 4, ""},
        {"12-5: a lone sign is 0", "12-5\r\n", 12, true, 0, 5, ""},
        {"&7 is hour 7", "&712\r\n", 7, true, 1, 2, ""},
        {"&8 is hour 0", "&812\r\n", 0, true, 1, 2, ""},
        {"&a is hour 0", "&a12\r\n", 0, true, 1, 2, ""},
        {"two entries for one hour", "0512\r\n0534\r\n", 5, true, 1, 2, "0534"},
        {"lines ended by LF alone are one line", "0512\n0634\n", 6, false, 0, 0, ""},
        {"only the very first of LF-ended lines", "0512\n0634\n", 5, true, 1, 2, ""},
        {"a limit that is no digit is 0", "05x9\r\n", 5, true, 0, 9, ""},
        {"upper below lower is allowed", "0519\r\n", 5, true, 1, 9, ""},
    };
    for (const LookupRow& row : rows) {
        SCOPED_TRACE(row.what);
        SimRun run;
        run.dos.putFile("C:\\ZENTOR.INI", row.schedule);
        openChannel(run.rt, "ZENTOR.INI", 1, ChannelMode::Input);
        ScheduleEntry entry = scheduleLookup(run.rt, wholeValue(row.hour), 1);
        EXPECT_EQ(entry.found, row.found);
        if (!entry.found) {
            EXPECT_EQ(channelAtEnd(run.rt, 1), -1);
            continue;
        }
        EXPECT_EQ(entry.upper, wholeValue(row.upper));
        EXPECT_EQ(entry.lower, wholeValue(row.lower));
        if (row.nextLine.empty()) {
            EXPECT_EQ(channelAtEnd(run.rt, 1), -1);
        } else {
            EXPECT_EQ(run.bytesOf(readLine(run.rt, 1)), row.nextLine);
        }
    }
}

TEST(ScheduleLookup, AFieldThatIsNotAValueStopsTheLookupWhateverTheHour) {
    for (const char* schedule : {"-%12\r\n0712\r\n", "e&12\r\n0712\r\n"}) {
        SCOPED_TRACE(schedule);
        SimRun run;
        run.dos.putFile("C:\\ZENTOR.INI", schedule);
        openChannel(run.rt, "ZENTOR.INI", 1, ChannelMode::Input);
        // Had the lookup gone on, the second line would have been the entry.
        EXPECT_EQ(run.errorOf([&] { scheduleLookup(run.rt, wholeValue(7), 1); }), kTypeMismatch);
    }
}

TEST(ScheduleLookup, LeavesTheStringSpaceAsItFoundIt) {
    SimRun run(64);
    std::string schedule;
    for (int i = 0; i < 200; ++i) schedule += "# a comment that fills some room\r\n1199\r\n";
    run.dos.putFile("C:\\ZENTOR.INI", schedule + "0712\r\n");
    openChannel(run.rt, "ZENTOR.INI", 1, ChannelMode::Input);
    ASSERT_EQ(run.rt.strings.live, 0);
    EXPECT_TRUE(scheduleLookup(run.rt, wholeValue(7), 1).found);
    // Every line and field it made is given back: no text is left, and the store is all free.
    EXPECT_EQ(run.rt.strings.live, 0);
    EXPECT_EQ(run.rt.strings.top, 0);
}

}  // namespace
}  // namespace zentor::sim
