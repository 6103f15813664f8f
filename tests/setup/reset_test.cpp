// The reset of all wall data: what is deleted, what is made anew, and its screens.
#include "setup/reset.hpp"

#include <gtest/gtest.h>

#include "common/records.hpp"
#include "tests/setup/tool_screen.hpp"

namespace mx::setup {
namespace {

using test::ToolScreen;

// Encodes count users back to back with distinct names, so Users(2) is the 122 bytes of two
// 61-byte records, and Users(0) is empty.
std::string Users(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        UserRecord user;
        user.name = "User " + std::to_string(i + 1);
        user.first_date = user.last_date = "01-01-1998";
        user.last_time = "10:00";
        bytes += user.Encode();
    }
    return bytes;
}

// The quotes' counterpart of Users; each record takes 143 bytes, so Quotes(2) is 286.
std::string Quotes(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        QuoteRecord quote;
        quote.text = "Quote " + std::to_string(i + 1);
        quote.posted_by = "User";
        quote.posted_at = "Board";
        quote.posted_on = "01-01-1998";
        bytes += quote.Encode();
    }
    return bytes;
}

// Pads with blanks up to width; a longer text is cut to it without notice, so the total length
// always fits the record.
std::string Field(std::string_view text, std::size_t width) {
    std::string f(text);
    f.resize(width, ' ');
    return f;
}

// The reset's records, spelled out byte by byte (clock: 02-15-1998 21:30:05).
const std::string kResetUser = Field("MX-UTILS Reset", 33) + std::string("\0\0", 2) + "02-15-1998" +
                               "02-15-1998" + "21:30" + "N";
// The lengths passed to std::string matter here: a plain literal would end at its first zero byte
// and shorten the record. The fields add up to 60 + 2 + 35 + 34 + 1 + 10 + 1 = 143 bytes.
const std::string kWelcome = Field("Welcome to MURALIX... an InterBBS Grafitti Wall", 60) +
                             std::string("\x08\0", 2) + Field("MXL-UTIL", 35) + Field("LOCAL", 34) +
                             std::string(1, '\0') + "02-15-1998" + std::string(1, '\0');

// The choice between deleting and starting anew follows from the number of whole records. Users(1)
// plus one byte is 62 bytes, still one record, and is deleted; Users(2) plus one byte is 123
// bytes, two records, and leaves a single fresh one.
TEST(ResetWall, DatabasesByTheirRecordCounts) {
    struct Case {
        const char* what;
        std::string users, quotes;  // empty: no file
        bool users_left, quotes_left;
    } const cases[] = {
        {"one record each is deleted", Users(1), Quotes(1), false, false},
        {"two records each start anew", Users(2), Quotes(2), true, true},
        {"many records start anew", Users(7), Quotes(9), true, true},
        {"a record and a half is deleted", Users(1) + "x", Quotes(1) + std::string(100, 'q'), false,
         false},
        {"two records and a tail start anew", Users(2) + "x", Quotes(2) + "q", true, true},
        {"no databases", "", "", false, false},
    };
    for (const Case& c : cases) {
        // A new ToolScreen for each case gives it a new wall directory, so no file of the case
        // before can decide the outcome.
        ToolScreen run;
        if (!c.users.empty()) run.wall().Write("PLAYER.DAT", c.users);
        if (!c.quotes.empty()) run.wall().Write("MURALIX.DAT", c.quotes);
        ResetWall(run.wall().path(), run.clock());
        EXPECT_EQ(run.wall().Exists("PLAYER.DAT"), c.users_left) << c.what;
        EXPECT_EQ(run.wall().Exists("MURALIX.DAT"), c.quotes_left) << c.what;
        if (c.users_left) {
            // Comparing the whole file, not just its start, also proves that the old records and a
            // short tail are gone.
            EXPECT_EQ(run.wall().Read("PLAYER.DAT"), kResetUser) << c.what;
        }
        if (c.quotes_left) {
            EXPECT_EQ(run.wall().Read("MURALIX.DAT"), kWelcome) << c.what;
        }
    }
}

// The first reset turns three records into one in each file, and one record is what a reset
// deletes. The sizes are asserted in between because the second half means nothing unless exactly
// one record is left.
TEST(ResetWall, ASecondResetDeletesTheDatabasesTheFirstLeft) {
    ToolScreen run;
    run.wall().Write("PLAYER.DAT", Users(3));
    run.wall().Write("MURALIX.DAT", Quotes(3));
    ResetWall(run.wall().path(), run.clock());
    ASSERT_EQ(run.wall().Read("PLAYER.DAT").size(), 61u);
    ASSERT_EQ(run.wall().Read("MURALIX.DAT").size(), 143u);
    ResetWall(run.wall().path(), run.clock());
    EXPECT_FALSE(run.wall().Exists("PLAYER.DAT"));
    EXPECT_FALSE(run.wall().Exists("MURALIX.DAT"));
}

TEST(ResetWall, DeletesTheDerivedFilesAndNothingElse) {
    ToolScreen run;
    const char* deleted[] = {"MURALIX.TTT", "MX-MAINT.TWC", "MURALIX.EXP"};
    const char* kept[] = {"MURALIX.CFG", "MURALIX.BAD", "MURALIX.BUS", "1.SCN",
                          "MURALIX.LOG", "PLAYER.PAK",  "MURALIX.PAK", "MXKIT.LOG"};
    for (const char* name : deleted) run.wall().Write(name, std::string(200, 'x'));
    // The kept files get a known text, so a reset that emptied or rewrote one would fail as surely
    // as one that deleted it.
    for (const char* name : kept) run.wall().Write(name, "keep me");
    ResetWall(run.wall().path(), run.clock());
    for (const char* name : deleted) EXPECT_FALSE(run.wall().Exists(name)) << name;
    for (const char* name : kept) EXPECT_EQ(run.wall().Read(name), "keep me") << name;
    EXPECT_FALSE(run.wall().Exists("PLAYER.DAT")) << "nothing is created";
    EXPECT_FALSE(run.wall().Exists("MURALIX.DAT"));
}

// The fresh record has to go into the file under its existing lower-case name; the contents of
// muralix.exp play no part, as it is deleted by name.
TEST(ResetWall, LowerCaseNamesAreTheWallsFiles) {
    ToolScreen run;
    run.wall().Write("player.dat", Users(2));
    run.wall().Write("muralix.exp", Quotes(2));
    ResetWall(run.wall().path(), run.clock());
    EXPECT_EQ(run.wall().Read("player.dat"), kResetUser);
    EXPECT_FALSE(run.wall().Exists("muralix.exp"));
}

TEST(ResetScreen, TheWarningAndItsKeys) {
    ToolScreen run;
    run.wall().Write("PLAYER.DAT", Users(2));
    // Enter and other keys are ignored; N goes back without touching anything.
    EXPECT_TRUE(run.Run("\rxn", RunReset));
    EXPECT_EQ(run.wall().Read("PLAYER.DAT"), Users(2));
    const test::VtScreen& s = run.screen();
    struct Line {
        int row;
        const char* text;
        int colour;
    } const lines[] = {
        {1, "     ******** WARNING *********", 15},
        {3, "Resetting MURALIX will Delete all User and", 10},
        {4, "Wall Grafitti data files.", 10},
        {6, "Do You Want to Reset the Wall (Y/N)", 14},
    };
    for (const Line& line : lines) {
        EXPECT_EQ(s.Row(line.row), line.text) << s.Dump();
        // Column 6 is the first visible character of the warning, which is indented by five
        // blanks; in the other lines it falls inside the text.
        EXPECT_EQ(s.Foreground(line.row, 6), line.colour) << "row " << line.row;
    }
    EXPECT_EQ(s.Text(4, 26, 1), " ") << "the trailing blank";
    EXPECT_EQ(s.Row(2), "");
    EXPECT_EQ(s.Row(5), "");
}

TEST(ResetScreen, YesResetsAndPauses) {
    ToolScreen run;
    run.wall().Write("PLAYER.DAT", Users(2));
    // The Y is the last key, so the pause finds the keyboard closed and Run returns false. The
    // reset comes before the pause and is already on disk by then.
    EXPECT_FALSE(run.Run("Y", RunReset)) << "waits in the return pause";
    EXPECT_EQ(run.wall().Read("PLAYER.DAT"), kResetUser);
    const test::VtScreen& s = run.screen();
    EXPECT_EQ(s.Row(8), "MURALIX has been Reset") << s.Dump();
    EXPECT_EQ(s.Foreground(8, 1), 11);
    EXPECT_EQ(s.Row(9), "");
    EXPECT_EQ(s.Row(10), "");
    EXPECT_EQ(s.Row(11), "Press Any Key to Exit");
    EXPECT_EQ(s.Foreground(11, 1), 15);

    // This run works on the same wall directory and replaces the screen that s refers to, so every
    // check through s has to stand above it.
    EXPECT_TRUE(run.Run("y ", RunReset)) << "any key ends the pause";
}

}  // namespace
}  // namespace mx::setup
