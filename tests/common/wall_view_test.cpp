#include "common/wall_view.hpp"

#include <gtest/gtest.h>

namespace mx {
namespace {

TEST(BackdropFor, EachNumberHasItsBackgroundAndNamesFromThreeOn) {
    const struct {
        int number;
        std::string_view file;
        int background;
        bool names;
    } cases[] = {{1, "1.SCN", 7, false}, {2, "2.SCN", 6, false}, {3, "3.SCN", 7, true},
                 {4, "4.SCN", 7, true},  {5, "5.SCN", 6, true},  {0, "1.SCN", 7, false},
                 {6, "1.SCN", 7, false}, {-1, "1.SCN", 7, false}};
    for (const auto& c : cases) {
        const Backdrop& b = BackdropFor(c.number);
        EXPECT_EQ(b.file, c.file) << c.number;
        EXPECT_EQ(b.background, c.background) << c.number;
        EXPECT_EQ(b.shows_names, c.names) << c.number;
    }
}

TEST(ShortAuthor, FirstWordBlankAndOneLetter) {
    EXPECT_EQ(ShortAuthor("Mary Jane Watson                   "), "Mary J");
    EXPECT_EQ(ShortAuthor("Solo"), "Solo");
    EXPECT_EQ(ShortAuthor("<DELETED>"), "<DELETED>");
    EXPECT_EQ(ShortAuthor(""), "");
}

TEST(ShownColour, OutsideTheSixteenColoursIsLightGrey) {
    EXPECT_EQ(ShownColour(0), 0);
    EXPECT_EQ(ShownColour(15), 15);
    EXPECT_EQ(ShownColour(16), 7);
    EXPECT_EQ(ShownColour(-1), 7);
}

}  // namespace
}  // namespace mx
