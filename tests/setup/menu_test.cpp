// The main menu: its lines and colours, its keys, and tools that fail.
#include "setup/menu.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/setup/tool_screen.hpp"

namespace mx::setup {
namespace {

using test::ToolScreen;

TEST(MainMenu, ItemsInTheirColoursAndTheCursorAtTheOption) {
    ToolScreen run;
    // With no keys the menu is drawn and goes on waiting, so the result is false and the screen
    // holds the complete menu.
    EXPECT_FALSE(run.Run("", RunMainMenu));
    const test::VtScreen& s = run.screen();
    EXPECT_EQ(s.Row(1), "MURALIX Setup Utility v1.1.0");
    EXPECT_EQ(s.Foreground(1, 1), 7);
    EXPECT_EQ(s.Row(2), "");
    // The key colour belongs to the letter in column 2. The brackets around it in columns 1 and 3
    // are colour 2 on every row, and the text colour is sampled at column 5, where the words
    // begin.
    struct Line {
        const char* text;
        int key_colour;
        int text_colour;
    } const lines[] = {
        {"(C) Configure MURALIX", 11, 10},       {"(U) User Editor", 11, 10},
        {"(N) Nodelist Compiler", 11, 10},       {"(W) View MURALIX.LOG file", 14, 10},
        {"(I) View MXL-IBBS.LOG file", 14, 10},  {"(V) View/Delete MURALIX Quotes file", 14, 10},
        {"(R) RESET all MURALIX files", 14, 12}, {"(Q) Quit Setup", 15, 10},
    };
    // The eight items take rows 3 to 10, which leaves row 11 blank and puts the prompt on row 12.
    int row = 3;
    for (const Line& line : lines) {
        EXPECT_EQ(s.Row(row), line.text) << s.Dump();
        EXPECT_EQ(s.Foreground(row, 1), 2) << "row " << row;
        EXPECT_EQ(s.Foreground(row, 2), line.key_colour) << "row " << row;
        EXPECT_EQ(s.Foreground(row, 3), 2) << "row " << row;
        EXPECT_EQ(s.Foreground(row, 5), line.text_colour) << "row " << row;
        EXPECT_EQ(s.Background(row, 5), 0);
        ++row;
    }
    EXPECT_EQ(s.Row(11), "");
    EXPECT_EQ(s.Row(12), "Option:");
    EXPECT_EQ(s.Foreground(12, 1), 10);
    EXPECT_EQ(s.CursorRow(), 12);
    // "Option:" is seven characters long, so the cursor waits in column 8, directly after the
    // colon.
    EXPECT_EQ(s.CursorColumn(), 8);
}

TEST(MainMenu, QuitClearsTheScreenInLightGrey) {
    ToolScreen run;
    EXPECT_TRUE(run.Run("q", RunMainMenu));
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(run.screen().Row(row), "");
    const std::string& bytes = run.bytes();
    // The search starts at the last clear, so a light grey set earlier in the run cannot satisfy
    // it. If there were no clear at all, the search would start at npos, find nothing and fail.
    EXPECT_NE(bytes.find("\x1b[0;37;40m", bytes.rfind("\x1b[2J")), std::string::npos)
        << "light grey after the last clear";
}

TEST(MainMenu, KeysThatMeanNothingAreIgnored) {
    ToolScreen run;
    // Enter, a digit, Escape and a cursor key, then a lower-case r: the reset prompt.
    EXPECT_FALSE(run.Run("\r5\x1b[Ar", RunMainMenu));
    // The reset warning on row 1 shows that the menu was still reading keys after the ignored
    // ones.
    EXPECT_EQ(run.screen().Row(1), "     ******** WARNING *********") << run.screen().Dump();
}

TEST(MainMenu, AFailedToolIsReportedAndTheMenuComesBack) {
    ToolScreen run;
    // A database the reset cannot open: a directory where PLAYER.DAT should be.
    ASSERT_EQ(::mkdir(run.Path("PLAYER.DAT").c_str(), 0755), 0);
    // The r opens the reset and y confirms it. No key is left for the pause, so the error message
    // stays on the screen to be checked.
    EXPECT_FALSE(run.Run("ry", RunMainMenu));
    const test::VtScreen& s = run.screen();
    std::string dump = s.Dump();
    EXPECT_NE(dump.find("cannot open " + run.Path("PLAYER.DAT") + ": Is a directory"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("Press Any Key to Exit"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("MURALIX has been Reset"), std::string::npos) << dump;

    // The same keys with a blank added: the blank ends the pause, and the menu is drawn again
    // instead of the utility ending. The result is still false because the menu waits for its next
    // key.
    EXPECT_FALSE(run.Run("ry ", RunMainMenu));
    EXPECT_EQ(run.screen().Row(1), "MURALIX Setup Utility v1.1.0") << "back at the menu";
}

}  // namespace
}  // namespace mx::setup
