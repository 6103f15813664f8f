/*
 * Drives the quote entry screens with scripted keys and checks what the caller sees and what is
 * stored. A test adjusts config, calls Start to build the session, then passes Enter the whole key
 * sequence: the text, a colour digit and a menu letter. The output is replayed into a terminal
 * screen to check positions and colours, and the quote, user and log files are read back.
 * CountedLines and MultiLinePreview are also tested alone, without a session.
 */
#include "door/entry.hpp"

#include "door/filter.hpp"
#include "tests/door/door_fixture.hpp"

namespace mx::door {
namespace {

class EntryTest : public DoorTest {
  protected:
    // Start has to come first: it creates the session and replaces the kit, so keys queued earlier
    // would be lost. It may be called more than once in a session.
    void Enter(const std::string& keys) {
        kit->Type(keys);
        EnterGraffiti(*session);
    }
};

TEST_F(EntryTest, OneLinerNeedsTenCharactersWithoutTheBlanks) {
    Start();
    // 12 blanks and 9 letters are refused; Enter tries again; 10 letters are taken
    Enter(std::string(12, ' ') + "ninechars\r" + "\r" + "tenletters\r" + "3" + "S");
    // Clears are counted from 0, so this is the screen just before the second one, with the
    // refusal still showing.
    auto& refused = ScreenBeforeClear(1);
    EXPECT_EQ(refused.Text(3, 20, 40), "Enter Your One Liner [60 characters Max]");
    EXPECT_EQ(refused.Foreground(3, 20), 10);
    const std::string too_short =
        "The Length of your Quote is to Short, Must be more than 10 characters";
    EXPECT_EQ(refused.Text(7, 5, 69), too_short);
    EXPECT_EQ(refused.Foreground(7, 5), 15);
    EXPECT_EQ(refused.Text(9, 20, 40), " -=< Enter to Continue or Q to Quit >=- ");
    EXPECT_EQ(refused.Foreground(9, 21), 10);
    // the field: 60 blanks in white on blue from row 5, column 9
    EXPECT_EQ(refused.Background(5, 9), 1);
    // Sixty columns from 9 end at 68.
    EXPECT_EQ(refused.Background(5, 68), 1);

    // Screen replaces the object that refused refers to, so every check on refused has to stand
    // above this line.
    auto& s = Screen();
    // the colour chips on row 9
    const struct {
        int column, colour;
        const char* text;
    } chips[] = {{3, 8, " * 1 * "},   {12, 9, " * 2 * "},  {22, 10, " * 3 * "},
                 {31, 11, " * 4 * "}, {40, 12, " * 5 * "}, {49, 13, " * 6 * "},
                 {58, 14, " * 7 * "}, {67, 15, " * 8 * "}};
    // Key n selects colour n + 7. The foreground is read one column in, on the first asterisk,
    // since the chip begins with a blank.
    for (const auto& chip : chips) {
        EXPECT_EQ(s.Text(9, chip.column, 7), chip.text);
        EXPECT_EQ(s.Foreground(9, chip.column + 1), chip.colour) << chip.text;
        EXPECT_EQ(s.Background(9, chip.column), 7);
    }
    EXPECT_EQ(s.Text(7, 22, 36), "Select Text Colour for Your Etchings");
    // the preview: blank, text, blank centred on row 12 in the chosen colour
    EXPECT_EQ(s.Text(12, 34, 12), " tenletters ");
    // The 12 characters start at column (80 - 12) / 2 = 34, so the first letter is at 35. Key 3
    // gave colour 10.
    EXPECT_EQ(s.Foreground(12, 35), 10);
    EXPECT_EQ(s.Background(12, 34), 7);
    EXPECT_EQ(s.Text(14, 20, 39), "(S)ave Quote,  (C)hange Colour,  (Q)uit");

    const auto quotes = Quotes();
    ASSERT_EQ(quotes.size(), 1u);
    EXPECT_EQ(mx::TrimRight(quotes[0].text), "tenletters");
    EXPECT_EQ(quotes[0].colour, 10);
    EXPECT_EQ(quotes[0].continuation, 'N');
}

TEST_F(EntryTest, QAfterATooShortLineStoresNothing) {
    Start();
    // Q answers the refusal prompt; neither the wall nor the log is touched.
    Enter("short\rQ");
    EXPECT_FALSE(dir.Exists("MURALIX.DAT"));
    EXPECT_EQ(LogLines().size(), 0u);
}

TEST_F(EntryTest, EnterAtTheColourChoiceAndQAtThePreviewStoreNothing) {
    Start();
    Enter("a fine quote here\r90\r");  // 9 and 0 do nothing, Enter abandons
    // Runs in the same session as the call above: colour 4 is chosen, then Q drops the quote at
    // the preview.
    Enter("a fine quote here\r4Q");
    EXPECT_FALSE(dir.Exists("MURALIX.DAT"));
}

TEST_F(EntryTest, ChangeColourErasesThePreviewAndTakesTheNewColour) {
    Start();
    // Key 2 picks colour 9, C returns to the choice and 8 picks 15, which is the colour that gets
    // saved. Blanks at the start are part of the quote.
    Enter("  leading blanks kept   \r2C8S");
    auto& s = Screen();
    EXPECT_EQ(s.Foreground(12, 30), 15);
    const auto quotes = Quotes();
    ASSERT_EQ(quotes.size(), 1u);
    EXPECT_EQ(quotes[0].colour, 15);
    EXPECT_EQ(mx::TrimRight(quotes[0].text), "  leading blanks kept");
    // the wall and the export file get the same bytes
    EXPECT_EQ(dir.Read("MURALIX.DAT"), dir.Read("MURALIX.EXP"));
    // Three blanks: one from the "# " prefix and two from the quote.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"#   leading blanks kept"}));
}

TEST_F(EntryTest, SavedRecordCarriesAuthorBoardDateAndTwitFlag) {
    Start();
    Enter("hello from the wall\r1S");
    // at(0) throws if nothing was stored, so the test fails instead of reading past the end.
    const auto q = Quotes().at(0);
    EXPECT_EQ(mx::TrimRight(q.posted_by), "Jo Smith");
    EXPECT_EQ(mx::TrimRight(q.posted_at), "Test Board");
    EXPECT_EQ(q.posted_on, "03-07-1998");
    EXPECT_EQ(q.author_twitted, 'N');
    EXPECT_EQ(q.colour, 8);
}

TEST_F(EntryTest, ThreeLinesAreStoredLastLineFirst) {
    config.multiline_flag = mx::ConfigRecord::kOn;
    Start();
    Enter("first line of three\r second line\rthird\r5S");
    auto& s = Screen();
    EXPECT_EQ(s.Text(2, 16, 47), "You May Enter Up to 3 Lines [60 characters Max]");
    for (int row = 4; row <= 6; ++row) EXPECT_EQ(s.Background(row, 9), 1);
    // one row lower than the one-liner: title on 8, chips on 10, preview 13 to 15, menu 17
    EXPECT_EQ(s.Text(8, 22, 36), "Select Text Colour for Your Etchings");
    EXPECT_EQ(s.Text(10, 40, 7), " * 5 * ");
    EXPECT_EQ(s.Text(13, 9, 62), MultiLinePreview("first line of three"));
    EXPECT_EQ(s.Text(14, 9, 62), MultiLinePreview(" second line"));
    // "third" has 5 characters, so its left margin is 30 - 2 = 28 and its first letter stands at
    // column 9 + 28. Key 5 gave colour 12.
    EXPECT_EQ(s.Foreground(15, 9 + 28), 12);
    EXPECT_EQ(s.Text(17, 20, 39), "(S)ave Quote,  (C)hange Colour,  (Q)uit");

    const auto quotes = Quotes();
    ASSERT_EQ(quotes.size(), 3u);
    EXPECT_EQ(mx::TrimRight(quotes[0].text), "third");
    EXPECT_EQ(quotes[0].continuation, 'Y');
    EXPECT_EQ(mx::TrimRight(quotes[1].text), " second line");
    EXPECT_EQ(quotes[1].continuation, 'Y');
    EXPECT_EQ(mx::TrimRight(quotes[2].text), "first line of three");
    EXPECT_EQ(quotes[2].continuation, 'N');
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"# third", "#  second line", "# first line of three"}));
}

TEST_F(EntryTest, MultiLineWithOnlyLineTwoStoresItBeforeTheEmptyLineOne) {
    config.multiline_flag = mx::ConfigRecord::kOn;
    Start();
    Enter("\relevenchars\r\r3S");
    const auto quotes = Quotes();
    ASSERT_EQ(quotes.size(), 2u);
    EXPECT_EQ(mx::TrimRight(quotes[0].text), "elevenchars");
    EXPECT_EQ(quotes[0].continuation, 'Y');
    EXPECT_EQ(mx::TrimRight(quotes[1].text), "");
    EXPECT_EQ(quotes[1].continuation, 'N');
}

TEST(CountedLines, FollowsTheLineRules) {
    const struct {
        std::array<std::string, 3> lines;
        int count;
    } cases[] = {
        {{"tenletters", "", ""}, 1},
        {{"ninechars", "", ""}, 0},
        {{"   ninechars   ", "", ""}, 0},
        {{"", "ab", ""}, 2},
        {{"", "", "ab"}, 3},
        {{"x", "y", "z"}, 0},           // one character counts as empty
        {{"tenletters", "y", "z"}, 1},  // and so do one-character lines 2 and 3
        {{"", " a ", " b"}, 0},
        {{"", "", ""}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CountedLines(c.lines), c.count)
            << "\"" << c.lines[0] << "\" \"" << c.lines[1] << "\" \"" << c.lines[2] << "\"";
    }
}

TEST(MultiLinePreview, PlacesTheLineAboutTheMiddleOfSixtyTwo) {
    // The left margin is 30 less half the length, rounded down, and blanks fill up to 62: 29 + 2 +
    // 31 for two characters, 29 + 3 + 30 for three.
    EXPECT_EQ(MultiLinePreview("ab"), std::string(29, ' ') + "ab" + std::string(31, ' '));
    EXPECT_EQ(MultiLinePreview("abc"), std::string(29, ' ') + "abc" + std::string(30, ' '));
    EXPECT_EQ(MultiLinePreview(std::string(60, 'x')), std::string(60, 'x') + "  ");
}

class FilterTwitTest : public EntryTest {};

TEST_F(FilterTwitTest, AutoTwitMarksTheHitLineAndTheLinesAfterIt) {
    config.multiline_flag = mx::ConfigRecord::kOn;
    config.auto_twit_flag = mx::ConfigRecord::kOn;
    dir.Write("MURALIX.BAD", "darn\r\n");
    Start();
    // stored third, second, first: the hit in line 2 twits from line 2 on
    Enter("clean first line\rwhat the darn\rclean third\r4S");
    const auto quotes = Quotes();
    ASSERT_EQ(quotes.size(), 3u);
    // The third line was stored before the hit was found, so it stays unmarked; the first line is
    // clean but is stored after it.
    EXPECT_EQ(quotes[0].author_twitted, 'N');
    EXPECT_EQ(quotes[1].author_twitted, 'Y');
    EXPECT_EQ(mx::TrimRight(quotes[1].text), "what the ****");
    EXPECT_EQ(quotes[2].author_twitted, 'Y');
    EXPECT_EQ(Users().at(0).twit_flag, 'Y');
    EXPECT_EQ(LogLines().at(1), "# what the darn");  // the log keeps the line as typed
}

// auto_twit_flag keeps its default here. The twit flag is checked in the file and in the session,
// since either could be changed without the other.
TEST_F(FilterTwitTest, WithAutoTwitOffWordsAreMaskedAndNoOneIsTwitted) {
    dir.Write("MURALIX.BAD", "darn\r\n");
    Start();
    Enter("oh darn it all\r4S");
    const auto q = Quotes().at(0);
    EXPECT_EQ(mx::TrimRight(q.text), "oh **** it all");
    EXPECT_EQ(q.author_twitted, 'N');
    EXPECT_EQ(Users().at(0).twit_flag, 'N');
    EXPECT_EQ(session->user.twit_flag, 'N');
}

TEST_F(FilterTwitTest, AutoTwitOnAnyByteButZero) {
    config.auto_twit_flag = 1;  // written by hand: still on for the door
    dir.Write("MURALIX.BAD", "darn\r\n");
    Start();
    Enter("oh darn it all\r4S");
    EXPECT_EQ(Users().at(0).twit_flag, 'Y');
    EXPECT_EQ(Quotes().at(0).author_twitted, 'Y');
}

}  // namespace
}  // namespace mx::door
