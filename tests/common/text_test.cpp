/*
 * Pins down the number, text and clock helpers by feeding them literal inputs and comparing exact
 * results. The cases gather around the edges: rounding ties, the sixteen-bit limits, blanks
 * against other white space, and bytes above 127. Nothing is shared between the tests, and the
 * clock tests use fixed moments.
 */
#include "common/text.hpp"

#include <gtest/gtest.h>

#include "common/clock.hpp"
#include "tests/support/fixed_clock.hpp"

namespace mx {
namespace {

struct NumberCase {
    const char* text;
    int expected;
};

TEST(ReadNumber, FollowsTheDecimalRules) {
    // Ties go to the even neighbour, so 7.5 and 8.5 both give 8, 1.5 gives 2 and .5 gives 0.
    // Reading stops at the first character that cannot continue the number, and values beyond
    // sixteen bits are clamped, so 40000 gives 32767.
    const NumberCase cases[] = {
        {"14", 14},         {"   14", 14},
        {"7.5", 8},         {"8.5", 8},
        {"-7.5", -8},       {"2.4999", 2},
        {"160.1", 160},     {"12abc", 12},
        {"abc", 0},         {"", 0},
        {"  ", 0},          {"-", 0},
        {".", 0},           {".5", 0},
        {"1.5", 2},         {"+3", 3},
        {"3-4", 3},         {"1.2.3", 1},
        {"32767", 32767},   {"40000", 32767},
        {"-40000", -32768}, {"99999999999999999999", 32767},
        {" 5 days", 5},     {"0x10", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadNumber(c.text), c.expected) << "text \"" << c.text << "\"";
    }
}

TEST(ReadNumber, ReportsWhetherTheValueFitsSixteenBits) {
    EXPECT_TRUE(NumberFits16("32767"));
    EXPECT_TRUE(NumberFits16("-32768"));
    EXPECT_TRUE(NumberFits16("32767.4"));
    // The check applies after rounding: 32767.4 becomes 32767 and fits, while the tie 32767.5 goes
    // to the even 32768 and does not.
    EXPECT_FALSE(NumberFits16("32767.5"));
    EXPECT_FALSE(NumberFits16("-32769"));
}

TEST(NumberWriting, LeadingBlankOnlyWhenNotNegative) {
    EXPECT_EQ(NumberText(3), " 3");
    EXPECT_EQ(NumberText(0), " 0");
    EXPECT_EQ(NumberText(-2), "-2");
    EXPECT_EQ(BareNumber(14), "14");
    EXPECT_EQ(BareNumber(-2), "-2");
}

TEST(TextFields, TrimPadCutAndCompare) {
    EXPECT_EQ(TrimRight("  Jo Smith   "), "  Jo Smith");
    EXPECT_EQ(TrimRight("tab\t"), "tab\t");
    EXPECT_EQ(Trim("  Jo  "), "Jo");
    EXPECT_EQ(FixedField("abc", 5), "abc  ");
    EXPECT_EQ(FixedField("abcdef", 4), "abcd");
    // Only a to z change case: CP437 letters and punctuation stay.
    EXPECT_EQ(Upper("jo \x84z-\xa4"), "JO \x84Z-\xa4");
    EXPECT_TRUE(SameName("jo smith   ", "Jo Smith"));
    EXPECT_FALSE(SameName(" Jo Smith", "Jo Smith"));
    EXPECT_FALSE(SameName("Jo Smith", "Jo Smit"));
}

TEST(Printable, ControlCharactersNeverPassThrough) {
    EXPECT_EQ(Printable("a\x1b[2Jb\x7f\r\n\t"), "a?[2Jb????");
    // CP437 graphics above 127 are text, not controls; 255, a blank in CP437, goes
    // as a blank so that it never reaches a telnet line as IAC.
    EXPECT_EQ(Printable("\xb3\xc4\xda\xff"), "\xb3\xc4\xda ");
    EXPECT_EQ(Printable("x\xff\xf4\xff\xfd\x01y"), "x \xf4 \xfd?y");
}

TEST(WithoutControls, ANameKeepsToOneLine) {
    // Controls are dropped here, where Printable puts a question mark in their place, and byte 255
    // is kept.
    EXPECT_EQ(WithoutControls("Bad\r\nGuy\x1b[2J\x7f"), "BadGuy[2J");
    EXPECT_EQ(WithoutControls("\x8e\xff"), "\x8e\xff");
}

TEST(Clock, TextsArePaddedToTheirWidths) {
    DateTime when{1998, 3, 7, 9, 5, 2};
    EXPECT_EQ(DateText(when), "03-07-1998");
    EXPECT_EQ(TimeText(when), "09:05:02");
    EXPECT_EQ(ShortTimeText(when), "09:05");
    // Seconds are cut off, not rounded: 21:07:59 still shows 21:07.
    FixedClock clock(DateTime{2026, 12, 24, 21, 7, 59});
    EXPECT_EQ(clock.Date(), "12-24-2026");
    EXPECT_EQ(clock.ShortTime(), "21:07");
}

TEST(Clock, TicksRunAtEighteenPointTwoASecond) {
    // 182 ticks / 18.2 is 10 seconds, or 10000 ms; 18 ticks come to 989.01 ms, cut to 989.
    // Negative counts give zero.
    EXPECT_EQ(TicksToDuration(182).count(), 10000);
    EXPECT_EQ(TicksToDuration(18).count(), 989);
    EXPECT_EQ(TicksToDuration(0).count(), 0);
    EXPECT_EQ(TicksToDuration(-5).count(), 0);
}

}  // namespace
}  // namespace mx
