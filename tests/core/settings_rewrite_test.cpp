// The line rewrite: upper-casing, the two setting keys, and room in the string space.
#include <gtest/gtest.h>

#include "app/settings_rewrite.h"
#include "io/channels.h"
#include "support/sim_run.h"

namespace zentor::sim {
namespace {

std::string rewritten(SimRun& run, const std::string& line, int16_t upper, int16_t lower) {
    Text result = rewriteLine(run.rt, run.text(line), wholeValue(upper), wholeValue(lower));
    std::string bytes = run.bytesOf(result);
    releaseText(run.rt.strings, result);
    return bytes;
}

TEST(SettingsRewrite, EachLineIsUpperCasedAndSettingLinesAreReplaced) {
    struct Row {
        const char* because;
        std::string line;
        std::string written;
        int16_t upper = 4;
        int16_t lower = 2;
    } rows[] = {
        {"upper-cased first, then the first key matches", "maxmaxframe=7", "MAXMAXFRAME=4"},
        {"the second key matches after upper-casing", "MinMaxFrame=1", "MINMAXFRAME=2"},
        {"the key in mixed case, text after it", "MaxMaxFrame=3 x", "MAXMAXFRAME=4"},
        {"a second-key line already upper case", "MINMAXFRAME=0", "MINMAXFRAME=2"},
        {"all after the key is dropped", "MAXMAXFRAME=15 ; night", "MAXMAXFRAME=4"},
        {"exactly twelve bytes still match", "MAXMAXFRAME=", "MAXMAXFRAME=4"},
        {"eleven bytes never match", "MAXMAXFRAME", "MAXMAXFRAME"},
        {"the twelfth byte is a blank, not =", "MAXMAXFRAME =7", "MAXMAXFRAME =7"},
        {"the twelfth byte is S, not =", "MAXMAXFRAMES=7", "MAXMAXFRAMES=7"},
        {"a leading blank prevents a match", " MAXMAXFRAME=7", " MAXMAXFRAME=7"},
        {"a leading tab prevents a match", "\tminmaxframe=7", "\tMINMAXFRAME=7"},
        {"other lines are only upper-cased", "[Port1]", "[PORT1]"},
        {"bytes from 0x80 up are left alone", "Name=caf\x82", "NAME=CAF\x82"},
        {"only a to z change", "az{}`@[]AZ09\x7f\xe1", "AZ{}`@[]AZ09\x7f\xe1"},
        {"an empty line stays empty", "", ""},
        {"an upper limit of 0", "MAXMAXFRAME=9", "MAXMAXFRAME=0", 0, 2},
        {"a lower limit of 9", "minmaxframe=", "MINMAXFRAME=9", 4, 9},
        {"control bytes are kept", std::string("a\nb\r\0c", 6), std::string("A\nB\r\0C", 6)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.because);
        SimRun run;
        EXPECT_EQ(rewritten(run, row.line, row.upper, row.lower), row.written);
        EXPECT_EQ(run.liveTexts(), 0u) << "every text the rewrite made is released";
    }
}

// Each limit is written as its one digit, without the blank a sign would take.
TEST(SettingsRewrite, EveryLimitIsWrittenAsOneDigitWithoutABlank) {
    for (int16_t limit = 0; limit <= 9; ++limit) {
        SimRun run;
        std::string digit(1, char('0' + limit));
        EXPECT_EQ(rewritten(run, "maxmaxframe=x", limit, 0), "MAXMAXFRAME=" + digit);
        EXPECT_EQ(rewritten(run, "minmaxframe=x", 0, limit), "MINMAXFRAME=" + digit);
    }
}

// A line and its upper-cased copy must both fit: with 65,520 bytes and two bytes of header for
// each text, the longest line rewritten is 32,758 bytes.
TEST(SettingsRewrite, ALineWhoseCopyFindsNoRoomIsOutOfStringSpace) {
    struct Row {
        size_t length;
        uint16_t error;
    } rows[] = {{32000, 0}, {32758, 0}, {32759, kOutOfStringSpace}, {32766, kOutOfStringSpace}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.length);
        SimRun run;
        run.dos.putFile("C:\\HALYX.INI", std::string(row.length, 'a') + "\r\n");
        openChannel(run.rt, "HALYX.INI", 1, ChannelMode::Input);
        Text line = readLine(run.rt, 1);
        Text result{};
        EXPECT_EQ(run.errorOf([&] { result = rewriteLine(run.rt, line, wholeValue(4), wholeValue(2)); }), row.error);
        if (!row.error) {
            EXPECT_EQ(run.bytesOf(result), std::string(row.length, 'A'));
        }
    }
}

}  // namespace
}  // namespace zentor::sim
