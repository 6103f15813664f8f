// mx-maint itself, run under faketime in a temporary wall directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "common/files.hpp"
#include "common/text.hpp"
#include "common/text_log.hpp"
#include "tests/maint/wall.hpp"
#include "tests/support/run_program.hpp"

namespace mx::maint {
namespace {

using test::Quote;
using test::User;
using test::Wall;
using Entries = std::vector<TwitCountdownRecord>;

using mx::test::CrLfLines;
using mx::test::Outcome;

// Runs the utility in directory at the given local time ("yyyy-mm-dd hh:mm:ss").
// With stdout_closed the program starts with no standard output at all.
Outcome RunMaint(const std::string& directory, const std::string& when,
                 const char* argument = nullptr, bool stdout_closed = false) {
    // The macro has to be a string literal, because it is joined to "/mx-maint" at compile time.
    // The program and its argument stay separate elements of the list.
    std::vector<std::string> command = {MURALIX_BIN_DIR "/mx-maint"};
    // Null means no argument at all, while an empty string would still be passed on as one.
    if (argument != nullptr) command.push_back(argument);
    return mx::test::RunProgram({directory, command, when, stdout_closed});
}

// The log lines after the start line and before the completion line of the last run.
std::vector<std::string> LastRunBody(const Wall& wall) {
    std::vector<std::string> lines = CrLfLines(wall.dir.Read("MURALIX.LOG"));
    // Searching backwards finds the separator of the newest run, since a test may run the utility
    // several times on one log.
    auto start = std::find(lines.rbegin(), lines.rend(), std::string(kLogSeparator));
    // The distance is the number of lines after the separator. With fewer than two there cannot be
    // both a start and a completion line, and the range built below would run backwards.
    if (start == lines.rend() || std::distance(lines.rbegin(), start) < 2) return {};
    // base() of a reverse iterator points one past the separator, at the start line, so + 1 skips
    // that line and end() - 1 drops the completion line. For separator, start, A, B, completion
    // the distance is 4 and the body is A, B; at distance 2 the body is empty.
    std::vector<std::string> body(start.base() + 1, lines.end() - 1);
    // The spelling is part of the text being compared. EXPECT is used because ASSERT cannot return
    // from a function that gives back a value.
    EXPECT_EQ(lines.back(), "# Maintainance Completed Sucessfully");
    return body;
}

std::vector<std::string> Names(const std::vector<UserRecord>& users) {
    std::vector<std::string> out;
    // Trailing blanks are cut so that the tests can compare with short literals.
    for (const auto& u : users) out.push_back(TrimRight(u.name));
    return out;
}

std::vector<std::string> Texts(const std::vector<QuoteRecord>& quotes) {
    std::vector<std::string> out;
    for (const auto& q : quotes) out.push_back(TrimRight(q.text));
    return out;
}

// Fixes the complete output of a run that finds no work. The screen uses bare LF and shows the
// four totals, while the log uses CR LF, adds the separator and start time, and leaves the totals
// out.
TEST(MaintEndToEnd, NothingToDoWritesOnlyTheFixedLines) {
    Wall wall;
    Outcome run = RunMaint(wall.dir.path(), "2026-02-15 10:00:00");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "MURALIX Maintainance Utility v1.1.0\n"
              "\n"
              "# Scanning Users For No Posts For 30 Days\n"
              "# Scanning and Updating Twitted Users\n"
              "\n"
              "# 0 Quotes Deleted\n"
              "# 0 Users Deleted\n"
              "# 0 Twitted Users Updated\n"
              "# 0 New Twitted Users\n"
              "\n"
              "# Maintainance Completed Sucessfully\n");
    EXPECT_EQ(wall.dir.Read("MURALIX.LOG"),
              std::string(kLogSeparator) +
                  "\r\n"
                  "# MURALIX Maintainance Started on 02-15-2026 at 10:00:00\r\n"
                  "# Scanning Users For No Posts For 30 Days\r\n"
                  "# Scanning and Updating Twitted Users\r\n"
                  "# Maintainance Completed Sucessfully\r\n");
    // With nothing to store, neither a quotes file nor a countdown file may be created.
    EXPECT_FALSE(wall.dir.Exists("MURALIX.DAT"));
    EXPECT_FALSE(wall.dir.Exists("MX-MAINT.TWC"));
    std::string filler;
    // The top twits file is written even without users, padded to its full 15 rows with
    // placeholder records.
    for (int i = 0; i < 15; ++i) filler += TopTwitRecord{"No One Yet", 0, 0}.Encode();
    EXPECT_EQ(wall.dir.Read("MURALIX.TTT"), filler);
}

// A quote goes when the run falls on the same day of the month as the posting but in another
// month; the number of days passed is not what decides. A quote of 01-15-1998 goes on 02-15 and on
// 12-15 of the next year, yet stays on 02-14 and also on 01-15-1999, where the month is the same
// again.
TEST(MaintEndToEnd, QuoteExpiresOnTheSameDayOfALaterMonth) {
    struct Case {
        const char* when;
        bool expires;
    } const cases[] = {
        {"1998-02-15 03:00:00", true},  {"1998-03-15 03:00:00", true},
        {"1999-12-15 03:00:00", true},  {"1998-02-14 03:00:00", false},
        {"1999-01-15 03:00:00", false},
    };
    for (const Case& c : cases) {
        Wall wall;
        wall.Quotes({Quote("posted mid-January", "01-15-1998"), Quote("kept", "01-16-1998")});
        Outcome run = RunMaint(wall.dir.path(), c.when);
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> expected = {"posted mid-January", "kept"};
        // The second quote is dated the 16th, which matches no run day in the table, so it must
        // survive each case.
        if (c.expires) expected.erase(expected.begin());
        EXPECT_EQ(Texts(wall.Quotes()), expected) << "run at " << c.when;
        EXPECT_EQ(run.out.find(c.expires ? "# 1 Quotes Deleted" : "# 0 Quotes Deleted") !=
                      std::string::npos,
                  true)
            << run.out;
    }
}

TEST(MaintEndToEnd, PackKeepsTheOrderOfTheRemainingQuotes) {
    Wall wall;
    // Run on 02-15-1998, this drops "two" and "four", whose day is 15 in another month. "five" has
    // the same day but also the same month, and "six" is older than "two" but has day 16, so both
    // stay. "marked earlier" goes because of its mark, not its date.
    std::vector<QuoteRecord> quotes = {
        Quote("one", "01-10-1998"),   Quote("two", "01-15-1998"),
        Quote("three", "01-20-1998"), Quote("four", "12-15-1997"),
        Quote("five", "02-15-1998"),  Quote("marked earlier", "01-01-1998", "<deleted>  "),
        Quote("six", "11-16-1997"),
    };
    wall.Quotes(quotes);
    // Left over from an interrupted pack: must not come back into the wall.
    wall.dir.Write("MURALIX.PAK", test::Bytes(std::vector<QuoteRecord>(9, Quote("stale", "x"))));
    Outcome run = RunMaint(wall.dir.path(), "1998-02-15 10:00:00");
    ASSERT_EQ(run.status, 0) << run.err;

    // Comparing encoded bytes checks order and content together. The nine stale records outnumber
    // the four survivors, so a pack file reused without being emptied would show up as a tail
    // here.
    EXPECT_EQ(wall.dir.Read("MURALIX.DAT"),
              quotes[0].Encode() + quotes[2].Encode() + quotes[4].Encode() + quotes[6].Encode());
    EXPECT_FALSE(wall.dir.Exists("MURALIX.PAK"));
    // The log counts 2 although three records left the file: the quote already marked before the
    // run is not counted again.
    EXPECT_EQ(LastRunBody(wall), (std::vector<std::string>{
                                     "# Scanning For Quotes Older Than 30 Days",
                                     "# Quotes Database Packed, 2 Quotes Deleted",
                                     "# Quotes Database Packed Successfully",
                                     "# Scanning Users For No Posts For 30 Days",
                                     "# Scanning and Updating Twitted Users",
                                 }));
    EXPECT_NE(run.out.find("# Scanning For Quotes Older Than 30 Days\n"
                           "# Packing Quotes Database...Please Wait\n\n"
                           "Finished Packing Quote Files\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("# 2 Quotes Deleted\n"), std::string::npos);
}

// When no quote survives, the end state differs from a partial pack: MURALIX.DAT is gone and an
// empty MURALIX.PAK remains.
TEST(MaintEndToEnd, PackThatDeletesEveryQuote) {
    Wall wall;
    wall.Quotes({Quote("a", "01-15-1998"), Quote("b", "12-15-1997"), Quote("c", "03-15-1997")});
    Outcome run = RunMaint(wall.dir.path(), "1998-02-15 10:00:00");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(wall.dir.Exists("MURALIX.DAT"));
    ASSERT_TRUE(wall.dir.Exists("MURALIX.PAK"));
    EXPECT_EQ(wall.dir.Read("MURALIX.PAK"), "");
    EXPECT_NE(run.out.find("# 3 Quotes Deleted\n"), std::string::npos);
    std::vector<std::string> body = LastRunBody(wall);
    // Stops the test before body[1] and body[2] could be read past the end.
    ASSERT_GE(body.size(), 3u);
    EXPECT_EQ(body[1], "# Quotes Database Packed, 3 Quotes Deleted");
    EXPECT_EQ(body[2], "# Quotes Database Packed Successfully");
}

// Users follow the same day-and-month rule as quotes, so on 02-15-1998 "Al Idle" and "Ed Old" go,
// while "Fi Year", last seen in the same month a year before, stays. "Bo Twit" and "Di Blank" also
// match by date but are kept because they are twitted; a blank flag counts as twitted just as 'Y'
// does.
TEST(MaintEndToEnd, IdleUsersExpireButTwittedUsersNever) {
    Wall wall(14);
    wall.Users({User("Al Idle", "01-15-1998"), User("Bo Twit", "01-15-1998", 'Y', 2),
                User("Cy Recent", "02-14-1998"), User("Di Blank", "01-15-1997", ' '),
                User("Ed Old", "01-15-1997"), User("Fi Year", "02-15-1997")});
    Outcome run = RunMaint(wall.dir.path(), "1998-02-15 10:00:00");
    ASSERT_EQ(run.status, 0) << run.err;

    std::vector<UserRecord> users = wall.Users();
    EXPECT_EQ(Names(users),
              (std::vector<std::string>{"Bo Twit", "Cy Recent", "Di Blank", "Fi Year"}));
    ASSERT_EQ(users.size(), 4u);
    // A new lockout adds one to the count already stored, here 2 + 1.
    EXPECT_EQ(users[0].twit_count, 3);
    EXPECT_EQ(users[0].twit_flag, 'Y');
    EXPECT_EQ(users[2].twit_count, 1);
    EXPECT_FALSE(wall.dir.Exists("PLAYER.PAK"));
    // The lockouts are logged ahead of the pack result, and each twitted user gets a line of the
    // length set for this wall, 14 days.
    EXPECT_EQ(LastRunBody(wall), (std::vector<std::string>{
                                     "# Scanning Users For No Posts For 30 Days",
                                     "# Scanning and Updating Twitted Users",
                                     "* Bo Twit Locked out for 14 Days",
                                     "* Di Blank Locked out for 14 Days",
                                     "# Users Database Packed, 2 Users Deleted",
                                     "# Users Database Packed Successfully",
                                 }));
    EXPECT_NE(run.out.find("# Packing User Database...Please Wait\n\n"), std::string::npos);
    EXPECT_NE(run.out.find("# 2 Users Deleted\n# 2 Twitted Users Updated\n# 2 New Twitted Users\n"),
              std::string::npos)
        << run.out;
}

// Follows one lockout to its end, one run per night. Night 0 enters the user at 7 days, each later
// run takes one off, and the run that finds 1 day left restores access, so 7 days take eight runs.
TEST(MaintEndToEnd, LockoutOfSevenDaysOverEightRuns) {
    Wall wall(7);
    wall.Users({User("Jo Smith", "01-15-1998", 'Y')});
    const std::vector<std::string> expected = {
        "* Jo Smith Locked out for 7 Days", "* Jo Smith Locked out for 6 Days",
        "* Jo Smith Locked out for 5 Days", "* Jo Smith Locked out for 4 Days",
        "* Jo Smith Locked out for 3 Days", "* Jo Smith Locked out for 2 Days",
        "* Jo Smith Locked out for 1 Days", "* Jo Smith Access restored",
    };
    for (std::size_t night = 0; night < expected.size(); ++night) {
        // The single "0" before the number gives a valid date only while there are at most nine
        // nights.
        const std::string when = "1998-03-0" + std::to_string(night + 1) + " 02:00:00";
        Outcome run = RunMaint(wall.dir.path(), when);
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> body = LastRunBody(wall);
        // Two fixed scan lines and one line for the user, which is therefore body[2].
        ASSERT_EQ(body.size(), 3u) << "night " << night + 1;
        EXPECT_EQ(body[2], expected[night]);
        // The user is new on the first night alone; counting down an existing entry does not count
        // as new.
        EXPECT_NE(run.out.find(night == 0 ? "# 1 New Twitted Users" : "# 0 New Twitted Users"),
                  std::string::npos);
        // The last night is left out because its restore removes the countdown file. That also
        // keeps 7 - night, an unsigned subtraction, from going below 1.
        if (night + 1 < expected.size()) {
            ASSERT_EQ(wall.Countdown().size(), 1u);
            EXPECT_EQ(wall.Countdown()[0].days_left, static_cast<int>(7 - night));
        }
    }
    std::vector<UserRecord> users = wall.Users();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].twit_flag, 'N');
    // The count rises once per lockout, not once per night.
    EXPECT_EQ(users[0].twit_count, 1);
    EXPECT_FALSE(wall.dir.Exists("MX-MAINT.TWC")) << "the last entry ended";
    EXPECT_FALSE(wall.dir.Exists("MX-MAINT.TMP"));
}

// Even with zero days the user is locked out for one run: the first run enters him with 0 days
// left, and the next one finds the entry and restores him.
TEST(MaintEndToEnd, LockoutOfZeroDaysEndsOnTheNextRun) {
    Wall wall(0);
    wall.Users({User("Jo Smith", "01-15-1998", 'Y')});
    ASSERT_EQ(RunMaint(wall.dir.path(), "1998-03-01 02:00:00").status, 0);
    EXPECT_EQ(LastRunBody(wall).back(), "* Jo Smith Locked out for 0 Days");
    ASSERT_EQ(RunMaint(wall.dir.path(), "1998-03-02 02:00:00").status, 0);
    EXPECT_EQ(LastRunBody(wall).back(), "* Jo Smith Access restored");
    EXPECT_EQ(wall.Users()[0].twit_flag, 'N');
}

TEST(MaintEndToEnd, TwoUsersRestoredInOneRun) {
    Wall wall;
    // Names differ in case from the user records, and "Gone Away" has no user at all. The two
    // entries that end are not neighbours, so removing one must not disturb the others.
    wall.dir.Write("MX-MAINT.TWC",
                   test::Bytes(Entries{{"ann", 1}, {"Gone Away", 4}, {"BEN", 1}, {"Cat", 2}}));
    wall.Users({User("Ann", "01-01-1998", 'Y'), User("Cat", "01-01-1998", 'Y'),
                User("Ben", "01-01-1998", 'Y')});
    Outcome run = RunMaint(wall.dir.path(), "1998-02-15 10:00:00");
    ASSERT_EQ(run.status, 0) << run.err;

    std::vector<std::pair<std::string, int>> left;
    for (const auto& e : wall.Countdown()) left.emplace_back(TrimRight(e.name), e.days_left);
    // "Cat" goes from 2 to 1, while the entry without a user keeps its 4 days and is not dropped.
    EXPECT_EQ(left, (std::vector<std::pair<std::string, int>>{{"Gone Away", 4}, {"Cat", 1}}));
    EXPECT_FALSE(wall.dir.Exists("MX-MAINT.TMP"));
    EXPECT_FALSE(wall.dir.Exists("MX-MAINT.JNL"));  // a complete run leaves no step journal
    EXPECT_FALSE(wall.dir.Exists("MURALIX.TTN"));   // nor the top twits it built
    std::vector<UserRecord> users = wall.Users();
    EXPECT_EQ(users[0].twit_flag, 'N');
    EXPECT_EQ(users[1].twit_flag, 'Y');
    EXPECT_EQ(users[2].twit_flag, 'N');
    // The lines come in the order of the user file (Ann, Cat, Ben), not of the countdown file, but
    // the names are spelled as in the countdown entries: "ann" and "BEN".
    EXPECT_EQ(LastRunBody(wall), (std::vector<std::string>{
                                     "# Scanning Users For No Posts For 30 Days",
                                     "# Scanning and Updating Twitted Users",
                                     "* ann Access restored",
                                     "* Cat Locked out for 1 Days",
                                     "* BEN Access restored",
                                 }));
    EXPECT_NE(run.out.find("# 0 Twitted Users Updated\n# 0 New Twitted Users\n"),
              std::string::npos);
}

// When no entry ends, the days are changed inside the existing file and the temporary file is not
// used at all, so even a leftover one keeps its content.
TEST(MaintEndToEnd, RunThatRestoresNoOneLeavesTheCountdownFileInPlace) {
    Wall wall;
    wall.dir.Write("MX-MAINT.TWC", test::Bytes(Entries{{"Ann", 3}}));
    const std::string stale = wall.dir.Write("MX-MAINT.TMP", "left alone");
    wall.Users({User("Ann", "01-01-1998", 'Y')});
    struct stat before {
    }, after{};
    ASSERT_EQ(::stat(wall.Path("MX-MAINT.TWC").c_str(), &before), 0);
    ASSERT_EQ(RunMaint(wall.dir.path(), "1998-02-15 10:00:00").status, 0);
    ASSERT_EQ(::stat(wall.Path("MX-MAINT.TWC").c_str(), &after), 0);
    // The inode number identifies the file itself, so it would change if a newly written file were
    // renamed over the old one.
    EXPECT_EQ(before.st_ino, after.st_ino) << "the file was replaced, not updated in place";
    EXPECT_EQ(wall.Countdown()[0].days_left, 2);
    EXPECT_EQ(wall.dir.Read("MX-MAINT.TMP"), "left alone");
}

// Rows go by falling count, and equal counts keep the order of the user file, so "Al" comes before
// "Bo". "Dan" ranks with 1 after tonight's raise, and "Ed" with 0 gets no row.
TEST(MaintEndToEnd, TopTwitsRankedWithTies) {
    Wall wall;
    // Dan is twitted tonight: his count is raised before the list is built.
    wall.Users({User("Al", "01-01-1998", 'N', 2), User("Bo", "01-01-1998", 'N', 2),
                User("Cy", "01-01-1998", 'N', 3), User("Dan", "01-01-1998", 'Y', 0),
                User("Ed", "01-01-1998", 'N', 0)});
    ASSERT_EQ(RunMaint(wall.dir.path(), "1998-02-15 10:00:00").status, 0);
    std::vector<TopTwitRecord> rows = wall.TopTwits();
    ASSERT_EQ(rows.size(), 15u);
    std::vector<std::pair<std::string, int>> ranked;
    for (const auto& r : rows) ranked.emplace_back(TrimRight(r.name), r.twits);
    std::vector<std::pair<std::string, int>> expected = {
        {"Cy", 3}, {"Al", 2}, {"Bo", 2}, {"Dan", 1}};
    // The four ranked users are followed by eleven placeholder rows, 15 in all.
    expected.resize(15, {"No One Yet", 0});
    EXPECT_EQ(ranked, expected);
    // A row with a user carries the mark 8 and a placeholder row carries 0, so row 4, the first
    // after "Dan", must have 0.
    EXPECT_EQ(rows[0].mark, 8);
    EXPECT_EQ(rows[4].mark, 0);
}

// A bare temporary directory stands in for the wall here, so there is no configuration. The run
// must fail with one line on standard error that names the file, and must not leave even a log
// behind.
TEST(MaintEndToEnd, MissingConfigurationTouchesNothing) {
    mx::test::TempDir dir;
    Outcome run = RunMaint(dir.path(), "1998-02-15 10:00:00");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("MURALIX.CFG"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // No escape sequence may reach the screen before the failure.
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.out.find("Completed"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Both options succeed in an empty directory, where a normal run fails, so they are answered
// without needing a configuration.
TEST(MaintEndToEnd, HelpAndVersion) {
    mx::test::TempDir dir;
    Outcome version = RunMaint(dir.path(), "1998-02-15 10:00:00", "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "mx-maint 1.1.0\n");
    Outcome help = RunMaint(dir.path(), "1998-02-15 10:00:00", "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: mx-maint"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// With descriptor 1 closed at the start, the next file opened could get that number, and text
// meant for the screen would then land in that file. The log must hold its own lines and nothing
// else.
TEST(MaintEndToEnd, ClosedStandardOutputKeepsTheScreenOutOfTheLog) {
    Wall wall;
    Outcome run = RunMaint(wall.dir.path(), "", nullptr, true);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::vector<std::string> lines = CrLfLines(wall.dir.Read("MURALIX.LOG"));
    // Separator, start, two scans and completion make five; a stray screen line would raise the
    // number. The check also guards the access to lines[1] below.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1].rfind("# MURALIX Maintainance Started on ", 0), 0u) << lines[1];
    // No time was given for this run, so the start line is checked by its beginning alone and
    // taken out before the exact comparison.
    lines.erase(lines.begin() + 1);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         std::string(kLogSeparator),
                         "# Scanning Users For No Posts For 30 Days",
                         "# Scanning and Updating Twitted Users",
                         "# Maintainance Completed Sucessfully",
                     }));
}

// The same kind of wall runs normally without an argument, so the missing log shows that the
// refusal comes before any work. Status 2 and the single message on standard error are part of
// what callers see.
TEST(MaintEndToEnd, AnyOtherArgumentIsRefusedAndNothingRuns) {
    for (const char* argument : {"/N1", "--dry-run", "-h2"}) {
        Wall wall;
        const std::string before = wall.dir.Read("MURALIX.DAT");
        Outcome run = RunMaint(wall.dir.path(), "2026-02-15 10:00:00", argument);
        EXPECT_EQ(run.status, 2) << argument;
        EXPECT_EQ(run.out, "") << argument;
        EXPECT_EQ(run.err, std::string("mx-maint: unknown argument ") + argument +
                               " (see mx-maint --help)\n");
        EXPECT_FALSE(wall.dir.Exists("MURALIX.LOG")) << argument;
        EXPECT_EQ(wall.dir.Read("MURALIX.DAT"), before) << argument;
    }
}

}  // namespace
}  // namespace mx::maint
