#include "door/wall.hpp"

#include "tests/door/door_fixture.hpp"

namespace mx::door {
namespace {

class WallTest : public DoorTest {
  protected:
    // Shows the wall with the keys typed; Q at the end leaves through NormalExit.
    void Show(const std::string& keys) {
        kit->Type(keys);
        ExpectExit([&] { ShowWall(*session); });
    }
    // The screen as it stood just before the caller's last key (Q).
    mx::test::VtScreen& ScreenBeforeExit() { return ScreenBeforeClear(-1); }
};

TEST_F(WallTest, PagesNineteenLinesAtATimeWithoutNamesOnBackdropOne) {
    config.backdrop_number = 1;
    for (int i = 1; i <= 20; ++i) AddQuote("line number " + std::to_string(i), 8 + i % 8);
    Start();
    Show("MQ");
    mx::test::VtScreen& first = ScreenBeforeClear(1);

    // newest first, from row 2, centred on column 50
    EXPECT_EQ(first.Text(2, 50 - 7, 14), "line number 20");
    EXPECT_EQ(first.Foreground(2, 44), 8 + 20 % 8);
    EXPECT_EQ(first.Background(2, 44), 7);
    EXPECT_EQ(first.Text(20, 50 - 6, 13), "line number 2");
    EXPECT_EQ(first.Row(2).find("Ann"), std::string::npos);  // no authors on backdrop 1
    // the menu down the left; Return Back dark until More was used
    EXPECT_EQ(first.Text(17, 2, 16), " (A)dd Grafitti ");
    EXPECT_EQ(first.Text(18, 2, 16), " (R)eturn Back  ");
    EXPECT_EQ(first.Text(19, 2, 16), " (M)ore         ");
    EXPECT_EQ(first.Text(20, 2, 16), " (Q)uit         ");
    EXPECT_EQ(first.Foreground(17, 3), 15);
    EXPECT_EQ(first.Foreground(18, 3), 8);
    EXPECT_EQ(first.Foreground(19, 3), 15);
    EXPECT_EQ(first.Background(20, 3), 1);

    // More: the oldest line alone at row 2, More dark, Return Back white
    mx::test::VtScreen second;
    second.Feed(kit->output.substr(0, kit->clears.back()));
    EXPECT_EQ(second.Text(2, 50 - 6, 13), "line number 1");
    EXPECT_EQ(second.Row(3).find("line"), std::string::npos);
    EXPECT_EQ(second.Foreground(18, 3), 15);
    EXPECT_EQ(second.Foreground(19, 3), 8);
    EXPECT_TRUE(session->paged);
}

TEST_F(WallTest, AFullPageOfNineteenStillOffersMoreThenAnEmptyPage) {
    for (int i = 1; i <= 19; ++i) AddQuote("quote " + std::to_string(i));
    Start();
    Show("MMQ");  // the second M is ignored: the wall has ended
    auto& s = ScreenBeforeExit();
    EXPECT_EQ(s.Row(2).find("quote"), std::string::npos);
    EXPECT_EQ(s.Foreground(19, 3), 8);
    EXPECT_EQ(s.Foreground(18, 3), 15);
}

TEST_F(WallTest, ReturnBackStartsAgainFromTheNewestLine) {
    for (int i = 1; i <= 25; ++i) AddQuote("quote " + std::to_string(i));
    Start();
    Show("mrq");  // lower-case keys work too
    auto& s = ScreenBeforeExit();
    EXPECT_EQ(s.Text(2, 50 - 4, 8), "quote 25");
    EXPECT_EQ(s.Foreground(18, 3), 8);
    EXPECT_FALSE(session->paged);
}

TEST_F(WallTest, AnEmptyWallShowsOnlyTheMenu) {
    Start();
    Show("RMQ");
    auto& s = ScreenBeforeExit();
    EXPECT_EQ(s.Foreground(18, 3), 8);
    EXPECT_EQ(s.Foreground(19, 3), 8);
    EXPECT_EQ(s.Foreground(17, 3), 15);
}

TEST_F(WallTest, BackdropsThreeToFiveShowAuthorsAndTheMenuBar) {
    config.backdrop_number = 4;
    AddQuote("an older one liner", 12, "Solo");
    // a three-line post is stored last line first
    AddQuote("third line", 11, "Mary Jane Watson", 'Y');
    AddQuote("second line", 11, "Mary Jane Watson", 'Y');
    AddQuote("first line", 11, "Mary Jane Watson", 'N');
    Start();
    Show("Q");
    auto& s = ScreenBeforeExit();
    // the author beside line 1 only: first word, blank, first letter of the next
    EXPECT_EQ(s.Text(2, 2, 7), "Mary J ");
    EXPECT_EQ(s.Foreground(2, 2), 11);
    EXPECT_EQ(s.Background(2, 2), 7);
    EXPECT_EQ(s.Row(3).find("Mary"), std::string::npos);
    EXPECT_EQ(s.Row(4).find("Mary"), std::string::npos);
    EXPECT_EQ(s.Text(5, 2, 5), "Solo ");
    EXPECT_EQ(s.Text(2, 45, 10), "first line");
    EXPECT_EQ(s.Text(5, 41, 18), "an older one liner");
    EXPECT_EQ(s.Foreground(5, 41), 12);
    // the bar on row 22, ending in column 80
    EXPECT_EQ(s.Text(22, 1, 25), "      (A)dd Grafitti     ");
    EXPECT_EQ(s.Text(22, 26, 16), " (R)eturn Back  ");
    EXPECT_EQ(s.Text(22, 47, 16), " (M)ore         ");
    EXPECT_EQ(s.Text(22, 63, 18), " (Q)uit           ");
    EXPECT_EQ(s.Foreground(22, 7), 15);
    EXPECT_EQ(s.Foreground(22, 28), 8);
    EXPECT_EQ(s.Foreground(22, 49), 8);  // four lines: the wall has ended
    EXPECT_EQ(s.Foreground(22, 65), 15);
    EXPECT_EQ(s.Background(22, 80), 1);
}

TEST_F(WallTest, StoredControlCharactersAndColoursAreMadeHarmless) {
    config.backdrop_number = 3;
    AddQuote("evil \x1b[2J quote", 99, "Bad\x07Guy Here");
    Start();
    Show("Q");
    auto& s = ScreenBeforeExit();
    EXPECT_EQ(s.Text(2, 50 - 7, 15), "evil ?[2J quote");
    EXPECT_EQ(s.Foreground(2, 43), 7);
    EXPECT_EQ(s.Text(2, 2, 9), "Bad?Guy H");
    EXPECT_EQ(s.Text(22, 7, 14), "(A)dd Grafitti");  // the screen was not erased
}

TEST_F(WallTest, AddGoesToTheEntryOrTheTwitNotice) {
    Start();
    kit->Type("A");
    EXPECT_EQ(ShowWall(*session), WallChoice::kAddGraffiti);
    session->user.twit_flag = 'Y';
    kit->Type("a");
    EXPECT_EQ(ShowWall(*session), WallChoice::kTwitNotice);
}

TEST_F(WallTest, QuitUpdatesTheUserAndLogsTheExit) {
    Start();
    clock.Set({1998, 3, 8, 0, 15, 3});
    Show("Q");
    auto& s = Screen();
    EXPECT_EQ(s.Text(8, 26, 27), "Thank You For Using MURALIX");
    EXPECT_EQ(s.Foreground(8, 26), 10);
    EXPECT_EQ(s.Text(9, 26, 27), "Returning You To Test Board");
    EXPECT_EQ(s.Foreground(9, 26), 14);
    EXPECT_EQ(kit->ticks(), 36);
    const auto users = Users();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].last_date, "03-08-1998");
    EXPECT_EQ(users[0].last_time, "00:15");
    EXPECT_EQ(users[0].first_date, "03-07-1998");
    EXPECT_EQ(LogLines().back(), "> JO SMITH Exited MURALIX at 00:15:03");
}

TEST_F(WallTest, CarrierLossLeavesTheExitedLineWithoutTheGoodbye) {
    Start();
    ExpectExit([&] { ShowWall(*session); });  // no keys: the carrier is gone
    EXPECT_EQ(kit->output.find("Thank You"), std::string::npos);
    EXPECT_EQ(LogLines().back(), "> JO SMITH Exited MURALIX at 21:07:45");
}

TEST_F(WallTest, AnAvatarCallerSeesTheSamePage) {
    config.backdrop_number = 5;
    AddQuote("an avatar caller", 13, "Ava Tar");
    Start("Jo Smith", 2);
    Show("Q");
    const auto& clears = kit->clears;
    mx::test::VtScreen s;
    // the backdrop is an ANSI screen; the door's own drawing after it is AVATAR
    const std::size_t backdrop = clears.at(0);
    const std::size_t file_end = kit->output.find("\x1b[0m\x1b[H", backdrop) + 7;
    s.Feed(kit->output.substr(0, file_end));
    s.FeedAvatar(kit->output.substr(file_end, clears.back() - file_end));
    EXPECT_EQ(s.Text(2, 42, 16), "an avatar caller");
    EXPECT_EQ(s.Foreground(2, 42), 13);
    EXPECT_EQ(s.Background(2, 42), 6);
    EXPECT_EQ(s.Text(2, 2, 5), "Ava T");
    EXPECT_EQ(s.Text(22, 63, 8), " (Q)uit ");
    EXPECT_EQ(s.Background(22, 63), 1);
}

TEST(ShortAuthor, TakesTheFirstWordAndOneLetter) {
    EXPECT_EQ(ShortAuthor("Solo                "), "Solo");
    EXPECT_EQ(ShortAuthor("Jo Smith"), "Jo S");
    EXPECT_EQ(ShortAuthor("Mary Jane Watson"), "Mary J");
    EXPECT_EQ(ShortAuthor("Trailing "), "Trailing");
}

}  // namespace
}  // namespace mx::door
