/*
 * Checks the decisions behind drawing the wall, without drawing anything: which backdrop a number
 * selects, where a line and its author go, and how the menu is placed and coloured. BackdropFor()
 * supplies the backdrop that row layout and the menu depend on, so most cases begin with a
 * backdrop number. Positions are screen columns and rows counted from one.
 */
#include "common/wall_view.hpp"

#include <gtest/gtest.h>

#include <string>

namespace mx {
namespace {

TEST(BackdropFor, EachNumberHasItsBackgroundAndNamesFromThreeOn) {
    // Numbers outside 1 to 5 fall back to the first backdrop, so 0, 6 and -1 all expect 1.SCN.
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
    // The result is the first word, a blank and the first letter of the second word; further words
    // and the padding are ignored. A single word comes back without a trailing blank.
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

QuoteRecord Line(const std::string& text, int colour, const std::string& by, char continuation) {
    QuoteRecord q;
    q.text = text;
    q.colour = static_cast<std::int16_t>(colour);
    q.posted_by = by;
    q.continuation = continuation;
    return q;
}

TEST(LayOutRow, CentresTheTextOnColumnFiftyAndNamesOnlyAPostsFirstLine) {
    // The column is 50 minus half the trimmed length, with the half rounded down: "hello" gives 50
    // - 2 = 48, "odd" gives 50 - 1 = 49, and an empty line stays at 50. An author is expected only
    // where the backdrop shows names and the line is not a continuation.
    const struct {
        int backdrop;
        std::string text;
        char continuation;
        int column;
        const char* author;  // nullptr: none drawn
    } cases[] = {
        {3, "hello   ", 'N', 50 - 2, "Mary J"},  // trailing blanks do not count
        {3, "odd", 'N', 49, "Mary J"},
        {3, std::string(60, 'x'), 'N', 20, "Mary J"},  // 60 characters span 20 to 79
        {5, "second line", 'Y', 45, nullptr},
        {1, "no names here", 'N', 44, nullptr},
        {2, "", 'N', 50, nullptr},
    };
    for (const auto& c : cases) {
        const WallRow row = LayOutRow(Line(c.text, 12, "Mary Jane Watson", c.continuation),
                                      BackdropFor(c.backdrop));
        EXPECT_EQ(row.text.column, c.column) << c.text;
        // For an empty text find_last_not_of returns npos, and npos + 1 wraps to 0, which gives
        // the empty string wanted here.
        EXPECT_EQ(row.text.text, c.text.substr(0, c.text.find_last_not_of(' ') + 1));
        EXPECT_EQ(row.text.colour, 12);
        // This has to be an ASSERT, since the author is dereferenced just below.
        ASSERT_EQ(row.author.has_value(), c.author != nullptr) << c.text;
        if (c.author) {
            EXPECT_EQ(row.author->text, c.author);
            EXPECT_EQ(row.author->column, 2);
            EXPECT_EQ(row.author->colour, 11);
        }
    }
    // A colour out of range is drawn light grey; the stored bytes are kept for the
    // terminal's own cleaning.
    const WallRow odd = LayOutRow(Line("a\x1b[2J", 99, "X", 'N'), BackdropFor(1));
    EXPECT_EQ(odd.text.colour, 7);
    EXPECT_EQ(odd.text.text, "a\x1b[2J");
    EXPECT_TRUE(StartsPost(Line("x", 1, "X", 'N')));
    // Anything but 'Y' starts a post, so a blank in the field counts as a first line.
    EXPECT_TRUE(StartsPost(Line("x", 1, "X", ' ')));
    EXPECT_FALSE(StartsPost(Line("x", 1, "X", 'Y')));
}

TEST(MenuOf, ColumnOnTheFirstTwoBackdropsAndABarEndingInColumnEightyOnTheOthers) {
    for (int backdrop = 1; backdrop <= 5; ++backdrop) {
        // The dots stand for untouched cells: a gap between two menu items would leave one behind
        // and fail the comparison below.
        std::string row22(80, '.');
        int row = 0;
        for (const MenuCell& m : MenuOf(BackdropFor(backdrop))) {
            EXPECT_EQ(m.text.size(), 16u);
            const std::string drawn = m.Drawn();
            if (backdrop <= 2) {
                EXPECT_EQ(m.column, 2);
                EXPECT_EQ(m.row, 17 + row++);
                EXPECT_EQ(drawn, m.text);
            } else {
                EXPECT_EQ(m.row, 22);
                // Columns count from one and string positions from zero. An item running past
                // column 80 would lengthen the string, which the size check catches.
                row22.replace(static_cast<std::size_t>(m.column - 1), drawn.size(), drawn);
            }
        }
        if (backdrop >= 3) {
            EXPECT_EQ(row22,
                      "      (A)dd Grafitti      "
                      "(R)eturn Back        "
                      "(M)ore          (Q)uit           ");
            EXPECT_EQ(row22.size(), 80u);
        }
    }
}

TEST(MenuColour, ReturnBackAfterPagingMoreUntilTheEnd) {
    // 15 is the lit colour and 8 the dimmed one. Return Back lights up once the caller has paged,
    // More goes dim at the end, and Add and Quit stay lit even with nothing to page.
    const struct {
        MenuItem item;
        bool paged, end_reached;
        int colour;
    } cases[] = {
        {MenuItem::kAdd, false, true, 15},    {MenuItem::kQuit, false, true, 15},
        {MenuItem::kReturn, false, false, 8}, {MenuItem::kReturn, true, false, 15},
        {MenuItem::kMore, false, false, 15},  {MenuItem::kMore, true, true, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuColour(c.item, c.paged, c.end_reached), c.colour)
            << static_cast<int>(c.item) << c.paged << c.end_reached;
    }
}

TEST(ScreenBlockSize, EachScreenHasItsBlockAndOtherNamesNone) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"0.SCN", 2965}, {"1.SCN", 2309}, {"3.SCN", 1844}, {"5.SCN", 1839}, {"6.SCN", 0}};
    for (const auto& [file, size] : cases) EXPECT_EQ(ScreenBlockSize(file), size) << file;
    // Ties the two tables together: each backdrop's file must also have a known block size.
    for (int b = 1; b <= 5; ++b) EXPECT_GT(ScreenBlockSize(BackdropFor(b).file), 0u) << b;
}

}  // namespace
}  // namespace mx
