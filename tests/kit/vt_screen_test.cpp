// The screen the kit and door tests read must report what a PC terminal would show.
#include "tests/support/vt_screen.hpp"

#include <gtest/gtest.h>

namespace {

using mx::test::VtScreen;

TEST(VtScreen, AnsiTextAndPcColours) {
    VtScreen s;
    // bold red on blue at row 3 column 10, then plain cyan
    s.Feed("\x1b[2J\x1b[3;10H\x1b[0;1;31;44mHi\x1b[0;36mX");
    EXPECT_EQ(s.Row(3), std::string(9, ' ') + "HiX");
    EXPECT_EQ(s.Text(3, 10, 2), "Hi");
    EXPECT_EQ(s.Foreground(3, 10), 12);  // light red
    EXPECT_EQ(s.Background(3, 10), 1);   // blue
    EXPECT_EQ(s.Foreground(3, 12), 3);   // cyan
    EXPECT_EQ(s.Background(3, 12), 0);
    EXPECT_EQ(s.Foreground(1, 1), 7);
    EXPECT_EQ(s.CursorRow(), 3);
    EXPECT_EQ(s.CursorColumn(), 13);
}

TEST(VtScreen, Cp437BytesAreSingleCells) {
    VtScreen s;
    s.Feed("A\x9b\xc4\xb3\x80Z");
    EXPECT_EQ(s.Row(1), "A\x9b\xc4\xb3\x80Z");
    EXPECT_EQ(s.CursorColumn(), 7);
}

TEST(VtScreen, AvatarAttributesMovesAndRepeat) {
    VtScreen s;
    // clear, yellow on red, row 5 col 2, "ab", then 4 x '-', then split ^V^H across feeds
    s.FeedAvatar(
        "\x0c\x16\x01\x4e\x16\x08\x05\x02"
        "ab\x19-\x04\x16");
    s.FeedAvatar("\x08\x07\x01\x16\x01");
    s.FeedAvatar(
        "\x07"
        "c");
    EXPECT_EQ(s.Text(5, 2, 6), "ab----");
    EXPECT_EQ(s.Foreground(5, 2), 14);
    EXPECT_EQ(s.Background(5, 2), 4);
    EXPECT_EQ(s.Text(7, 1, 1), "c");
    EXPECT_EQ(s.Foreground(7, 1), 7);
    EXPECT_EQ(s.Background(7, 1), 0);
}

}  // namespace
