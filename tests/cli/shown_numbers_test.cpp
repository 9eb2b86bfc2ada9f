// The two forms of a number the options print: two digits, and a count with its thousands marked.
#include "cli/shown_numbers.h"

#include <gtest/gtest.h>

#include <stdint.h>

namespace zentor {
namespace {

TEST(ShownNumbers, TwoDigits) {
    struct Row {
        unsigned value;
        const char* shown;
    } rows[] = {{0, "00"}, {7, "07"}, {23, "23"}, {59, "59"}};
    for (const Row& row : rows) EXPECT_EQ(shownTwoDigits(row.value), row.shown) << row.value;
}

TEST(ShownNumbers, CountsWithTheirThousandsMarked) {
    struct Row {
        uint64_t count;
        const char* shown;
    } rows[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {65535, "65,535"},
        {262145, "262,145"},
        {4400000, "4,400,000"},
        {UINT64_MAX, "18,446,744,073,709,551,615"},
    };
    for (const Row& row : rows) EXPECT_EQ(shownGrouped(row.count), row.shown) << row.count;
}

}  // namespace
}  // namespace zentor
