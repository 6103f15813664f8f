/*
 * Drives the denial screen, the pause, the twit notice and the top-twits list over a scripted kit,
 * then reads the outcome from an emulated screen, the ticks slept and the files left behind. Data
 * a screen needs is written to the temporary directory first, then the session is made, then the
 * screen function is called, and the output is parsed last. Rows matter as much as words here,
 * because the pause moves down when a notice has more lines.
 */
#include "door/twit_screens.hpp"

#include "tests/door/door_fixture.hpp"

namespace mx::door {
namespace {

class TwitScreensTest : public DoorTest {};

// The last count stays on the screen, so a finished pause reads 1. From column 28 the twelve
// characters "Pausing for " reach column 39, which puts the digit on column 40, white between two
// green parts.
void ExpectPause(mx::test::VtScreen& s, int row) {
    EXPECT_EQ(s.Text(row, 28, 18), "Pausing for 1 secs");
    EXPECT_EQ(s.Foreground(row, 28), 2);
    EXPECT_EQ(s.Foreground(row, 40), 15);
    EXPECT_EQ(s.Foreground(row, 42), 2);
}

TEST_F(TwitScreensTest, DeniedAccessPausesNineSecondsAndExitsWithoutTouchingFiles) {
    dir.Write("MURALIX.CFG", config.Encode());
    // The session gets only its configuration, so the checks for absent files below cover just
    // these steps and the denial itself.
    session = std::make_unique<Session>(*kit, clock, dir.path());
    LoadConfiguration(*session);
    ExpectExit([&] { ShowDenied(*session); });
    auto& s = Screen();
    const std::string first = "The Sysop has denied you Access to this Grafitti Wall.";
    EXPECT_EQ(s.Text(9, (80 - 54) / 2, 54), first);
    EXPECT_EQ(s.Foreground(9, 13), 11);
    EXPECT_EQ(s.Row(10), "");
    EXPECT_EQ(mx::Trim(s.Row(11)),
              "This could be because you have persisted in posting abusive or");
    EXPECT_EQ(mx::Trim(s.Row(13)), "then leave a message to the Sysop explaining your actions.");
    EXPECT_EQ(s.Foreground(11, 10), 10);
    ExpectPause(s, 15);
    // Nine counts of 18 ticks, 162 in all.
    EXPECT_EQ(kit->ticks(), 9 * 18);
    EXPECT_TRUE(kit->exited);
    EXPECT_FALSE(dir.Exists("PLAYER.DAT"));
    EXPECT_FALSE(dir.Exists("MURALIX.LOG"));
}

TEST_F(TwitScreensTest, PauseCountsDownFromNine) {
    Start();
    PauseCountdown(*session, 13);
    // each count overwrites the last at column 39, a blank before the digit
    for (int n = 9; n >= 1; --n) {
        // Finding each count shows that it was sent, not in which order; the check after the loop
        // adds that 1 was drawn last.
        EXPECT_NE(kit->output.find("\x1b[13;39H" + std::string(" ") + std::to_string(n)),
                  std::string::npos)
            << n;
    }
    ExpectPause(Screen(), 13);
}

TEST_F(TwitScreensTest, TwitNoticeWithoutACountdownEntryPausesOnRowThirteen) {
    Start();
    ShowTwitNotice(*session);
    auto& s = Screen();
    // The trailing blank belongs to the centred text: 51 characters start at column 14, while 50
    // would start at 15.
    EXPECT_EQ(s.Text(9, 14, 51), "Your Name Has Been Automatically Added To The TWIT ");
    EXPECT_EQ(s.Foreground(9, 14), 10);
    EXPECT_EQ(mx::Trim(s.Row(10)), "List For Inapropriate Use Of This Grafitti Wall");
    EXPECT_EQ(s.Row(12), "");
    ExpectPause(s, 13);
}

TEST_F(TwitScreensTest, TwitNoticeShowsTheDaysLeftOfTheCallersEntry) {
    std::string twc;
    // The second and third entries both match the caller when case is ignored. The 5 expected
    // below means the first match in file order wins over the later 9.
    for (auto [name, days] : {std::pair{"Someone Else", 3}, {"jo smith", 5}, {"JO SMITH", 9}}) {
        mx::TwitCountdownRecord r;
        r.name = name;
        r.days_left = static_cast<std::int16_t>(days);
        twc += r.Encode();
    }
    dir.Write("MX-MAINT.TWC", twc);
    Start();
    ShowTwitNotice(*session);
    auto& s = Screen();
    const std::string days = "You have 5 days remaining before access is restored.";
    EXPECT_EQ(s.Text(12, (80 - 52) / 2, 52), days);
    EXPECT_EQ(s.Foreground(12, 14), 11);
    ExpectPause(s, 15);
}

TEST_F(TwitScreensTest, TwitNoticeMatchesTheWholeCountdownName) {
    const std::string long_caller = "Bartholomew Fitzgerald Montgomery-Smythe";  // 40
    // The caller's name counts up to 33 characters, the entry's up to 35. "Jo Smith" and 25 blanks
    // fill 33, so ZZ stands in places 34 and 35, and a comparison stopping at 33 would wrongly
    // match it.
    const struct {
        std::string caller;
        std::string entry;  // the only countdown entry
        bool days_shown;
    } cases[] = {
        {"Jo Smith", "JO SMITH", true},
        {"Jo Smith", "Jo Smith" + std::string(25, ' ') + "ZZ", false},  // 35 characters count
        {"Jo Smith", "Jo Smithers", false},
        {long_caller, long_caller.substr(0, 33), true},  // the name its user record holds
        {long_caller.substr(0, 33), long_caller.substr(0, 35), false},
    };
    for (const auto& c : cases) {
        mx::TwitCountdownRecord r;
        r.name = c.entry;
        r.days_left = 4;
        dir.Write("MX-MAINT.TWC", r.Encode());
        Start(c.caller);
        ShowTwitNotice(*session);
        auto& screen = Screen();
        EXPECT_EQ(screen.Row(12).find("You have 4 days") != std::string::npos, c.days_shown)
            << c.caller << " / " << c.entry;
        // The pause row also tells which branch ran: 15 below a days line, 13 without one.
        EXPECT_EQ(screen.Text(c.days_shown ? 15 : 13, 28, 11), "Pausing for") << c.entry;
    }
}

TEST_F(TwitScreensTest, TopTwitsDrawsTheFirstRowInWhiteAndRed) {
    std::string ttt;
    for (auto [name, twits] : {std::pair{"Big Twit", 12}, {"Small Twit", 3}, {"No One Yet", 0}}) {
        mx::TopTwitRecord r;
        r.name = name;
        r.twits = static_cast<std::int16_t>(twits);
        ttt += r.Encode();
    }
    dir.Write("MURALIX.TTT", ttt);
    config.backdrop_number = 2;
    Start();
    // The Enter has to be queued before the call, since running out of keys counts as a lost
    // carrier.
    kit->Type("x\r");
    ShowTopTwits(*session);
    auto& s = Screen();
    EXPECT_EQ(s.Text(2, 24, 31), " Muralixs Top 15 Twitted Users ");
    EXPECT_EQ(s.Foreground(2, 24), 15);
    EXPECT_EQ(s.Background(2, 24), 1);
    EXPECT_EQ(s.Text(4, 19, 10), " Big Twit ");
    EXPECT_EQ(s.Foreground(4, 20), 15);
    EXPECT_EQ(s.Background(4, 20), 6);
    EXPECT_EQ(s.Text(4, 55, 4), " 12 ");
    EXPECT_EQ(s.Foreground(4, 56), 12);
    EXPECT_EQ(s.Text(5, 19, 12), " Small Twit ");
    EXPECT_EQ(s.Foreground(5, 20), 10);
    EXPECT_EQ(s.Text(5, 55, 3), " 3 ");
    EXPECT_EQ(s.Foreground(5, 56), 9);
    // An entry with no twits is still listed, in the colour of the other lower rows.
    EXPECT_EQ(s.Text(6, 19, 12), " No One Yet ");
    EXPECT_EQ(s.Foreground(6, 20), 10);
    EXPECT_EQ(s.Text(20, 26, 27), " -=< Enter to Continue >=- ");
    EXPECT_EQ(s.Foreground(20, 27), 15);
    EXPECT_FALSE(kit->CarrierLost());  // it returned on the Enter typed
}

}  // namespace
}  // namespace mx::door
