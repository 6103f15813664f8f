/*
 * Runs a visit from reading the configuration to the exit, with the keys typed beforehand, and
 * checks the screens, the user records and the log it leaves. Files in the temporary directory
 * outlive a visit, so a second run in one test is a return visit by the same caller. The plain
 * tests at the end cover what a visit depends on: settings derived from the configuration, the log
 * path and the screen files themselves.
 */
#include "door/visit.hpp"

#include <fstream>

#include "tests/door/door_fixture.hpp"

namespace mx::door {
namespace {

class VisitTest : public DoorTest {
  protected:
    // The whole visit with the keys typed; it ends through the kit.
    void Visit(const std::string& keys, const std::string& caller = "Jo Smith", int graphics = 1) {
        // The configuration is written on each run, so a test changes config before calling this.
        // The kit is new each time, so output, ticks and clears belong to the latest visit alone.
        dir.Write("MURALIX.CFG", config.Encode());
        kit = std::make_unique<mx::test::TestKit>(caller, graphics);
        kit->Type(keys);
        ExpectExit([&] { RunVisit(*kit, clock, dir.path()); });
    }
};

TEST_F(VisitTest, TitleScreenDrawsLogoVersionAndPromptOnGrey) {
    Visit("x \r");  // keys other than Enter do nothing
    // Clear 0 begins the title and clear 1 the screen after it, so the picture just before clear 1
    // is the finished title.
    auto& s = ScreenBeforeClear(1);
    // 36 logo cells a row, columns 32 to 67, all in the row's colour on grey
    const int colours[] = {12, 9, 8};
    for (int row = 4; row <= 6; ++row) {
        for (int column = 32; column <= 67; ++column) {
            EXPECT_EQ(s.Background(row, column), 7) << row << "," << column;
            EXPECT_EQ(s.Foreground(row, column), colours[row - 4]) << row << "," << column;
        }
    }
    // The cast is needed where char is signed: 0xDA would be read as -38 and never equal 218.
    EXPECT_EQ(static_cast<unsigned char>(s.Text(4, 32, 1)[0]), 0xDA);  // box drawing
    EXPECT_EQ(static_cast<unsigned char>(s.Text(4, 67, 1)[0]), 0xD9);  // to the 36th cell
    EXPECT_EQ(static_cast<unsigned char>(s.Text(6, 67, 1)[0]), 0xBF);
    // The width of 13 is the 8 characters of "Version " and 5 for the version string; a version of
    // another length needs another width here.
    EXPECT_EQ(s.Text(8, 29, 13), "Version " MURALIX_VERSION);
    EXPECT_EQ(s.Foreground(8, 29), 11);
    EXPECT_EQ(s.Text(10, 37, 23), "Inter-BBS Grafitti Wall");
    EXPECT_EQ(s.Foreground(10, 37), 10);
    EXPECT_EQ(s.Text(20, 26, 27), " -=< Enter to Continue >=- ");
    EXPECT_EQ(s.Foreground(20, 27), 15);
    EXPECT_EQ(s.Background(20, 27), 7);
    EXPECT_EQ(kit->status.at(0), "MURALIX " MURALIX_VERSION);
}

TEST_F(VisitTest, NewUserNoticeOnlyOnTheFirstVisitWithAutoTwitOn) {
    config.auto_twit_flag = mx::ConfigRecord::kOn;
    config.lockout_days = 14;
    // One Enter leaves the title and one the notice. The keys then run out at the wall, which ends
    // the visit as a carrier loss, yet the user record is already stored.
    Visit("\r\r");
    auto& s = ScreenBeforeClear(2);
    EXPECT_EQ(s.Text(7, 27, 26), "-=< Welcome to MURALIX >=-");
    EXPECT_EQ(s.Foreground(7, 27), 11);
    EXPECT_EQ(mx::Trim(s.Row(9)), "The Sysop has enabled the Auto Twit feature on this wall. The");
    EXPECT_EQ(mx::Trim(s.Row(12)), "14 days, or until the Sysop see's fit to restore your access");
    EXPECT_EQ(mx::Trim(s.Row(14)), "Twitted on all connected BBS's.");
    EXPECT_EQ(s.Foreground(12, 12), 10);
    EXPECT_EQ(s.Text(16, 27, 25), "-=< Enter to Continue >=-");
    EXPECT_EQ(s.Foreground(16, 27), 15);

    // Auto-twit is still on, so it is the record from the first visit that keeps the notice away.
    // One record afterwards means the return visit updated it and did not append another.
    Visit("\r");  // second visit: title, then straight to the wall
    EXPECT_EQ(kit->output.find("Welcome to MURALIX"), std::string::npos);
    EXPECT_EQ(Users().size(), 1u);
}

TEST_F(VisitTest, NoNewUserNoticeWithAutoTwitOff) {
    Visit("\r");
    EXPECT_EQ(kit->output.find("Welcome to MURALIX"), std::string::npos);
}

TEST_F(VisitTest, LogsTheEntryAndTheTwitListing) {
    // The stored name differs from the caller's only in case. The visit must find this record,
    // keep its flag and first date, and replace the name with the caller's spelling, while the log
    // writes the name in capitals.
    mx::UserRecord twit;
    twit.name = "JO SMITH";
    twit.first_date = twit.last_date = "01-01-1998";
    twit.last_time = "10:00";
    twit.twit_flag = 'Y';
    dir.Write("PLAYER.DAT", twit.Encode());
    // A twit-listed caller is not turned away: Enter leaves the title and Q quits from the wall,
    // as for anyone else.
    Visit("\rQ", "jo smith");
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], std::string(71, '='));
    EXPECT_EQ(lines[1], "> JO SMITH Entered MURALIX on 03-07-1998 at 21:07:45");
    EXPECT_EQ(lines[2], "! User has been Twit Listed");
    EXPECT_EQ(lines[3], "> JO SMITH Exited MURALIX at 21:07:45");
    const auto users = Users();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(mx::TrimRight(users[0].name), "jo smith");  // the name as the drop file gives it
    EXPECT_EQ(users[0].twit_flag, 'Y');
    EXPECT_EQ(users[0].first_date, "01-01-1998");
}

TEST_F(VisitTest, LockedOutCallerIsDeniedWithoutRecordOrLog) {
    // Case and trailing blanks are ignored in a lockout line but leading blanks are not, so this
    // entry misses the caller and the first visit goes through.
    dir.Write("MURALIX.BUS", "Some One\r\n  jo SMITH   \r\n");
    Visit("\r");
    EXPECT_EQ(kit->output.find("Pausing for"), std::string::npos);  // leading blanks count
    dir.Write("MURALIX.BUS", "Some One\r\njo SMITH   \r\n");
    Visit("\r");
    EXPECT_NE(kit->output.find("The Sysop has denied you Access"), std::string::npos);
    EXPECT_EQ(kit->ticks(), 9 * 18);
    EXPECT_EQ(Users().size(), 1u);  // only the first visit's record
    // The first visit's rule, Entered and Exited lines. A denied visit that logged anything would
    // raise the count.
    EXPECT_EQ(LogLines().size(), 3u);
}

TEST_F(VisitTest, NoAnsiGetsTwoLinesAndNothingElse) {
    Visit("\r", "Jo Smith", 0);
    // The whole output is compared, so even a clear or a colour code sent to this caller would
    // fail the test.
    EXPECT_EQ(kit->output,
              "If you ain't got ANSI enabled then you can't access this door.\r\n"
              "Come back and try it when ya can afford to buy a colour monitor.\r\n");
    EXPECT_EQ(kit->ticks(), 90);
    EXPECT_FALSE(dir.Exists("PLAYER.DAT"));
    EXPECT_FALSE(dir.Exists("MURALIX.LOG"));
}

TEST_F(VisitTest, CarrierLossAtTheTitleWritesNothing) {
    // With no keys the carrier is lost before Enter. The record and the log entry are made only
    // once the title is passed.
    Visit("");
    EXPECT_FALSE(dir.Exists("PLAYER.DAT"));
    EXPECT_FALSE(dir.Exists("MURALIX.LOG"));
}

TEST_F(VisitTest, TopTwitsAreShownWhenTheFileExists) {
    mx::TopTwitRecord r;
    r.name = "Big Twit";
    r.twits = 4;
    dir.Write("MURALIX.TTT", r.Encode());
    // The list adds a screen between title and wall, hence a second Enter before the Q.
    Visit("\r\rQ");
    EXPECT_NE(kit->output.find(" Muralixs Top 15 Twitted Users "), std::string::npos);
    EXPECT_EQ(LogLines().back(), "> JO SMITH Exited MURALIX at 21:07:45");
}

TEST_F(VisitTest, AMissingOrShortConfigurationIsAFailure) {
    // The kit is made by hand because Visit would write a complete configuration first. Both
    // failures must leave RunVisit as a DoorError, not as an exit through the kit.
    kit = std::make_unique<mx::test::TestKit>();
    EXPECT_THROW(RunVisit(*kit, clock, dir.path()), DoorError);
    dir.Write("MURALIX.CFG", config.Encode().substr(0, 300));
    EXPECT_THROW(RunVisit(*kit, clock, dir.path()), DoorError);
    EXPECT_FALSE(dir.Exists("PLAYER.DAT"));
}

TEST(SettingsFrom, ChoosesTheBackdropAndTakesBadNumbersAsOne) {
    // Numbers outside 1 to 5 fall back to backdrop 1 as a whole, file and background together: 6
    // gives 1.SCN on 7. Only backdrops 2 and 5 lie on 6.
    const struct {
        int number;
        const char* file;
        int background;
    } cases[] = {{1, "1.SCN", 7}, {2, "2.SCN", 6}, {3, "3.SCN", 7}, {4, "4.SCN", 7},
                 {5, "5.SCN", 6}, {0, "1.SCN", 7}, {6, "1.SCN", 7}, {-3, "1.SCN", 7}};
    for (const auto& c : cases) {
        auto config = mx::ConfigRecord::Defaults();
        config.backdrop_number = static_cast<std::int16_t>(c.number);
        const auto s = SettingsFrom(config);
        EXPECT_EQ(s.backdrop_file, c.file) << c.number;
        EXPECT_EQ(s.backdrop_background, c.background) << c.number;
    }
    auto config = mx::ConfigRecord::Defaults();
    config.multiline_flag = 1;  // only 5 is on for multi-line
    config.auto_twit_flag = 1;  // any byte but 0 is on for auto-twit
    EXPECT_FALSE(SettingsFrom(config).multiline);
    EXPECT_TRUE(SettingsFrom(config).auto_twit);
}

TEST(LogPath, IsTheLogDirectoryAsConfiguredLikeTheMaintenanceLog) {
    // Blanks that pad the directory are cut before the file name is joined on; otherwise they
    // would end up in the middle of the path.
    const struct {
        const char* logs_path;
        const char* path;
    } cases[] = {
        {"/var/bbs/logs", "/var/bbs/logs/MURALIX.LOG"},
        {"/var/bbs/logs      ", "/var/bbs/logs/MURALIX.LOG"},
        {"", "/MURALIX.LOG"},  // a blank directory is the root, as for every program
    };
    for (const auto& c : cases) {
        auto config = mx::ConfigRecord::Defaults();
        config.logs_path = c.logs_path;
        EXPECT_EQ(LogPath(SettingsFrom(config)), c.path) << c.logs_path;
    }
}

TEST(ScreenFiles, FitTheirBlocksWithoutSauceAndPaintTheBackdropBackground) {
    // For screens 1 to 5 these backgrounds repeat the ones SettingsFrom gives, and the two tables
    // must change together: text drawn on another background would stand out as patches.
    const struct {
        const char* file;
        int background;
    } screens[] = {{"0.SCN", 7}, {"1.SCN", 7}, {"2.SCN", 6},
                   {"3.SCN", 7}, {"4.SCN", 7}, {"5.SCN", 6}};
    for (const auto& sc : screens) {
        std::ifstream in(std::string(MURALIX_SOURCE_DIR) + "/screens/" + sc.file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // A file that cannot be opened also reads as empty, so a missing screen stops the test
        // here.
        ASSERT_FALSE(bytes.empty()) << sc.file;
        EXPECT_LE(bytes.size(), ScreenBlockSize(sc.file)) << sc.file;
        EXPECT_EQ(bytes.find('\x1a'), std::string::npos) << sc.file;  // no SAUCE
        mx::test::VtScreen s;
        s.Feed(bytes);
        // the rows the door writes on lie on the backdrop background
        for (int row : {5, 10, 20}) {
            EXPECT_EQ(s.Background(row, 50), sc.background) << sc.file << " row " << row;
        }
        EXPECT_EQ(s.CursorRow(), 1) << sc.file;
        // the file leaves the attributes reset, so the door's colours are always sent
        s.Feed("x");
        // The x takes whatever attributes the file left behind; background 0 shows that they were
        // reset.
        EXPECT_EQ(s.Background(1, 1), 0) << sc.file;
    }
}

}  // namespace
}  // namespace mx::door
