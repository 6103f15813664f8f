// The kit's output as a terminal shows it: text and colours at rows and columns, for
// ANSI and for AVATAR; colours sent only when they change.
#include <gtest/gtest.h>

#include "door/kit/kit.hpp"
#include "tests/support/test_kit.hpp"
#include "tests/support/vt_screen.hpp"

namespace {

using mx::test::VtScreen;

struct Mode {
    int graphics;
    const char* name;
};

// Runs each test once per graphics mode on a fresh scripted kit. The tests draw through kit_, then
// Show replays the collected bytes on a screen model, so what is compared is the picture and not
// the bytes.
class KitScreen : public ::testing::TestWithParam<Mode> {
  protected:
    void SetUp() override {
        mx::test::ScriptedKit k = mx::test::MakeTestKit("Jane Doe", GetParam().graphics);
        line_ = k.line;
        kit_ = std::move(k.kit);
    }
    // The decoder has to match the mode the kit was made with. The output is cleared after replay,
    // so a later Show would feed just the new bytes and not draw the old ones twice.
    void Show(VtScreen& screen) {
        if (GetParam().graphics >= 2)
            screen.FeedAvatar(line_->output());
        else
            screen.Feed(line_->output());
        line_->ClearOutput();
    }
    // Not owned by the fixture; it is the line the kit writes to, kept to read the output.
    mx::test::ScriptLine* line_ = nullptr;
    std::unique_ptr<mx::kit::Kit> kit_;
};

TEST_P(KitScreen, TextAndColoursLandWhereTheyAreSent) {
    VtScreen screen;
    kit_->SetColour(14, 4);
    kit_->SendText("junk before the clear");
    kit_->ClearScreen();
    // a small screen table: row, column, foreground, background, text
    struct Item {
        int row, column, fg, bg;
        const char* text;
    };
    const Item items[] = {{4, 32, 12, 7, "\xDA\xC4\xC4\xBF"},
                          {8, 29, 11, 7, "Version 1.1"},
                          {10, 37, 10, 0, "Wall"},
                          {25, 1, 3, 1, "bottom"},
                          {12, 70, 8, 0, "grey"}};
    for (const Item& i : items) {
        kit_->MoveCursor(i.row, i.column);
        kit_->SetColour(i.fg, i.bg);
        kit_->SendText(i.text);
    }
    Show(screen);
    // The text sent before ClearScreen stood on row 1 and must be gone.
    EXPECT_EQ(screen.Row(1), "") << screen.Dump();
    for (const Item& i : items) {
        const int n = static_cast<int>(std::string(i.text).size());
        EXPECT_EQ(screen.Text(i.row, i.column, n), i.text) << screen.Dump();
        EXPECT_EQ(screen.Foreground(i.row, i.column), i.fg) << i.text;
        // Foreground is read at the first character and background at the last, so a colour that
        // fails to hold over the text is noticed: "Version 1.1" is checked at columns 29 and 39.
        EXPECT_EQ(screen.Background(i.row, i.column + n - 1), i.bg) << i.text;
    }
    // The cell left of the box stays blank, which rules out a cursor move that lands one column
    // early.
    EXPECT_EQ(screen.Text(4, 31, 1), " ");
}

TEST_P(KitScreen, DimAfterBrightAndBackAgain) {
    VtScreen screen;
    kit_->ClearScreen();
    // The steps cover the awkward changes: 15 to 7 and 9 to 1 drop brightness, which ANSI does
    // with a reset that also loses the background; {1, 2} to {1, 6} changes the background alone.
    const int colours[][2] = {{15, 0}, {7, 0}, {9, 2}, {1, 2}, {1, 6}, {14, 6}};
    for (const auto& c : colours) {
        kit_->SetColour(c[0], c[1]);
        kit_->SendText("x");
    }
    Show(screen);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(screen.Foreground(1, i + 1), colours[i][0]) << i;
        EXPECT_EQ(screen.Background(1, i + 1), colours[i][1]) << i;
    }
}

TEST_P(KitScreen, SetColourSendsNothingWithoutAChange) {
    kit_->SetColour(10, 1);
    const std::size_t after_first = line_->output().size();
    EXPECT_GT(after_first, 0u);
    kit_->SetColour(10, 1);
    EXPECT_EQ(line_->output().size(), after_first);
    kit_->SendText("a");
    kit_->SetColour(10, 1);
    // Past the first colour there is exactly one more byte, the "a": sending text does not make
    // the kit forget the colours in force.
    EXPECT_EQ(line_->output(), line_->output().substr(0, after_first) + "a");
    // after a clear the terminal's colours are not known: the next colour is sent
    kit_->ClearScreen();
    const std::size_t after_clear = line_->output().size();
    kit_->SetColour(10, 1);
    EXPECT_GT(line_->output().size(), after_clear);
}

// The start column is (80 - length) / 2 rounded down, counted from 1. For "abc" that is 77 / 2 =
// 38, so 37 blanks stand before it.
TEST_P(KitScreen, CentreTextStartsAtHalfTheRest) {
    VtScreen screen;
    struct Case {
        const char* text;
        int column;
    };
    const Case cases[] = {{" -=< Enter to Continue >=- ", 26},  // (80 - 27) / 2
                          {"Thank You For Using MURALIX", 26},
                          {"ab", 39},
                          {"abc", 38}};
    kit_->ClearScreen();
    int row = 2;
    for (const Case& c : cases) {
        // Every row starts from column 1, and the string CentreText returns brings the cursor to
        // the start column itself.
        kit_->MoveCursor(row++, 1);
        kit_->SendText(kit_->CentreText(c.text));
    }
    Show(screen);
    row = 2;
    for (const Case& c : cases) {
        const std::string text = c.text;
        EXPECT_EQ(screen.Text(row, 1, c.column - 1 + static_cast<int>(text.size())),
                  std::string(c.column - 1, ' ') + text)
            << screen.Dump();
        ++row;
    }
    // a text of 80 needs no move
    EXPECT_EQ(kit_->CentreText(std::string(80, 'x')), std::string(80, 'x'));
}

// Both bytes matter: with LF alone "two" would start in column 4, under the end of "one". After
// "three" the cursor waits in column 6 of row 3.
TEST_P(KitScreen, SendLineEndsWithCrLf) {
    VtScreen screen;
    kit_->ClearScreen();
    kit_->SendLine("one");
    kit_->SendLine("two");
    kit_->SendText("three");
    Show(screen);
    EXPECT_EQ(screen.Row(1), "one");
    EXPECT_EQ(screen.Row(2), "two");
    EXPECT_EQ(screen.Row(3), "three");
    EXPECT_EQ(screen.CursorRow(), 3);
    EXPECT_EQ(screen.CursorColumn(), 6);
}

// Plain mode is left out because it cannot place text or set colours; it has its own test below.
INSTANTIATE_TEST_SUITE_P(Graphics, KitScreen, ::testing::Values(Mode{1, "Ansi"}, Mode{2, "Avatar"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ESC leads the ANSI sequences and 0x16 the AVATAR ones, so finding neither shows that colour and
// cursor calls send no codes here while the text still arrives.
TEST(KitOutput, PlainModeSendsNoEscapes) {
    auto k = mx::test::MakeTestKit("Jane Doe", 0);
    mx::test::ScriptLine* line = k.line;
    k->ClearScreen();
    k->SetColour(12, 1);
    k->MoveCursor(5, 5);
    k->SendLine("If you ain't got ANSI enabled then you can't access this door.");
    EXPECT_EQ(line->output().find('\x1b'), std::string::npos);
    EXPECT_EQ(line->output().find('\x16'), std::string::npos);
    EXPECT_NE(line->output().find("door.\r\n"), std::string::npos);
}

// The order matters because many terminals fill an erased screen with the current background; the
// reset comes first so that an old colour does not flood the screen.
TEST(KitOutput, AnsiClearScreenResetsAttributesFirst) {
    auto k = mx::test::MakeTestKit("Jane Doe", 1);
    mx::test::ScriptLine* line = k.line;
    k->ClearScreen();
    EXPECT_EQ(line->output(), "\x1b[0m\x1b[2J\x1b[H");
}

}  // namespace
