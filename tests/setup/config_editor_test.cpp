// The configuration editor: its screen, its entries, and the two files it saves.
#include "setup/config_editor.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/errors.hpp"
#include "common/records.hpp"
#include "setup/menu.hpp"
#include "tests/setup/tool_screen.hpp"

namespace mx::setup {
namespace {

using test::ToolScreen;

// Lines typed at the editor's prompts, each ended by Enter.
std::string Lines(std::initializer_list<std::string_view> lines) {
    // Enter reaches the editor as a carriage return, so Lines({"d", "x"}) gives "d\rx\r". An empty
    // string in the list gives a lone "\r", which is how the cases below answer a prompt with
    // nothing.
    std::string keys;
    for (std::string_view line : lines) keys.append(line).append("\r");
    return keys;
}

// A text longer than width is cut and a shorter one is filled with blanks, so fields joined
// together keep their fixed offsets: Field("0:0/0", 35) is the five characters and 30 blanks.
std::string Field(std::string_view text, std::size_t width) {
    std::string f(text.substr(0, std::min(width, text.size())));
    f.resize(width, ' ');
    return f;
}

// The low byte comes first: 234 gives EA 00 and 14 gives 0E 00. The braces build the string from
// its two characters, so a zero byte is kept and does not end it.
std::string Int16(int value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// A wall directory with an IBBS directory inside it, named by its full path.
struct Wall : ToolScreen {
    // The base and the member ibbs are set up before this body runs, so the path is known here
    // even though the member is declared below. Without the directory a save fails at its second
    // file, unless the test types another path.
    Wall() { std::filesystem::create_directory(ibbs); }
    std::string ibbs = Path("ibbs");
    std::string Saved() const { return wall().Read("MURALIX.CFG"); }
    std::string SavedIbbs() const { return wall().Read("ibbs/MXL-IBBS.CFG"); }
};

TEST(ConfigEditor, FirstRunShowsTheDefaults) {
    ToolScreen run;
    // With no keys the editor is left at its first prompt. Throughout these tests Run is expected
    // to give false when the keys run out while the program still waits, and true when they carry
    // it to its end: X, or Q and one more key.
    EXPECT_FALSE(run.Run("", RunConfigEditor));
    const test::VtScreen& s = run.screen();
    EXPECT_EQ(s.Row(1), "MURALIX IBBS Configuration.");
    EXPECT_EQ(s.Foreground(1, 1), 7);
    // The wall's layout under the directory the utility runs in.
    const std::string wall = run.wall().path();
    // Columns count from 1, so value_column is the length of the label and its blank, plus one:
    // "(A) Your Network Address: " has 26 characters and its value starts at 27.
    struct Line {
        int row;
        std::string text;
        int value_column;  // 0: no value
    } const lines[] = {
        {3, "(A) Your Network Address: 0:0/0", 27},
        {4, "(B) Route To Address: 0:0/0", 23},
        {5, "(C) Muralix Path: " + wall, 19},
        {6, "(D) IBBS Path: " + wall + "/ibbs", 16},
        {7, "(E) Data Path: " + wall + "/data", 16},
        {8, "(F) *.MSG Path: " + wall + "/netmail", 17},
        {9, "(G) File Path: " + wall + "/inbound", 16},
        {10, "(H) Logs Path: " + wall + "/logs", 16},
        {11, "(I) Attach Flag [Toggle]: HOLD", 27},
        {12, "(J) Co Ordinator [Toggle]: NO", 28},
        {13, "(K) Sysop Name: Full SysOp Name", 17},
        {14, "(L) BBS Name: BBS Name", 15},
        {15, "(M) Auto TWIT Bad Posters [Toggle]: NO", 37},
        {16, "(N) Lockout TWITed users for : 14 days", 32},
        {17, "(O) BackDrop Screen : 1.SCN", 23},
        {18, "(P) MultiLine Grafitti [Toggle]: NO", 34},
        {19, "(Q) Exit & Save", 0},
        {20, "(X) Exit NO Save", 0},
    };
    for (const Line& line : lines) {
        EXPECT_EQ(s.Row(line.row), line.text) << s.Dump();
        EXPECT_EQ(s.Foreground(line.row, 1), 2);
        // Column 2 holds the item's letter, between brackets of colour 2. Q and X have colours of
        // their own; the sixteen settings A to P share 14.
        EXPECT_EQ(s.Foreground(line.row, 2), line.row == 19 ? 11 : line.row == 20 ? 15 : 14);
        EXPECT_EQ(s.Foreground(line.row, 3), 2);
        EXPECT_EQ(s.Foreground(line.row, 5), 10) << "label, row " << line.row;
        if (line.value_column > 0) {
            EXPECT_EQ(s.Foreground(line.row, line.value_column), 15) << "value, row " << line.row;
        }
    }
    // The value "14" stands in columns 32 and 33, so column 35 is the "d" of "days": the value
    // colour must stop after the number.
    EXPECT_EQ(s.Foreground(16, 35), 10) << "\" days\" in the label colour";
    EXPECT_EQ(s.Row(22), "Option:?");
    EXPECT_EQ(s.Row(23), "") << "every default fits its field";
    EXPECT_EQ(s.Foreground(22, 1), 14);
    EXPECT_EQ(s.Foreground(22, 8), 15);
    EXPECT_EQ(s.CursorRow(), 22);
    // "Option:?" fills eight columns and one blank follows, which puts the first typed character
    // in column 10.
    EXPECT_EQ(s.CursorColumn(), 10);
}

TEST(ConfigEditor, ADefaultPathTooLongForItsFieldIsOfferedEmpty) {
    ToolScreen run;
    // 54 characters in all: the wall and "logs" fit 60, "ibbs" and "data" just do,
    // "netmail" and "inbound" do not.
    std::string deep = run.wall().path();
    // The slash and the filler bring the path to 54 characters whatever the temporary root is
    // called, provided the root is shorter than 53: the subtraction is unsigned. "/logs" then
    // makes 59, within the field of 60, while "/netmail" and "/inbound" make 62.
    deep += "/" + std::string(53 - deep.size(), 'w');
    ASSERT_TRUE(std::filesystem::create_directory(deep));
    EXPECT_FALSE(run.Run("", [&](ToolContext& tools) {
        // The directory has to be set before the editor starts, because the default paths on its
        // first screen are built from it.
        tools.wall_directory = deep;
        RunConfigEditor(tools);
    }));
    const test::VtScreen& s = run.screen();
    EXPECT_EQ(s.Row(5), "(C) Muralix Path: " + deep) << s.Dump();
    EXPECT_EQ(s.Row(7), "(E) Data Path: " + deep + "/data");
    EXPECT_EQ(s.Row(8), "(F) *.MSG Path:");
    EXPECT_EQ(s.Row(9), "(G) File Path:");
    EXPECT_EQ(s.Row(10), "(H) Logs Path: " + deep + "/logs");
    // One note covers both empty fields, their letters run together as "FG".
    EXPECT_EQ(s.Row(23), "The default path of FG is over 60 characters: type a shorter one.");
}

TEST(ConfigEditor, TheDefaultsComeFromTheCurrentDirectoryByItsFullPath) {
    EXPECT_EQ(AbsoluteDirectory("."), std::filesystem::current_path().string());
    // A "." step and a closing slash are dropped, so that "/ibbs" and the like can be appended
    // without doubling the slash. The root is the exception: its only slash stays.
    EXPECT_EQ(AbsoluteDirectory("/srv/bbs/./wall/"), "/srv/bbs/wall");
    EXPECT_EQ(AbsoluteDirectory("/"), "/");
}

TEST(ConfigEditor, ExitWithoutSavingWritesNothing) {
    Wall run;
    // The directory typed under D exists, so a save would have worked; the absence of both files
    // is due to X alone.
    EXPECT_TRUE(run.Run(Lines({"d", run.ibbs, "x"}), RunConfigEditor));
    EXPECT_FALSE(run.wall().Exists("MURALIX.CFG"));
    EXPECT_FALSE(run.wall().Exists("ibbs/MXL-IBBS.CFG"));
}

TEST(ConfigEditor, TogglesSwitchBetweenTheirTwoTexts) {
    Wall run;
    // Letters work in either case, and a toggle takes no value, so each line here is a complete
    // command. P is sent twice to show that the second press undoes the first.
    EXPECT_FALSE(run.Run(Lines({"j", "I", "m", "P", "p"}), RunConfigEditor));
    const test::VtScreen& s = run.screen();
    // With the co-ordinator flag on, this row shows a fixed text in colour 13 in place of the
    // stored address and its usual 15.
    EXPECT_EQ(s.Row(4), "(B) Route To Address: USING NODELIST") << s.Dump();
    EXPECT_EQ(s.Foreground(4, 23), 13);
    EXPECT_EQ(s.Row(11), "(I) Attach Flag [Toggle]: CRASH");
    EXPECT_EQ(s.Row(12), "(J) Co Ordinator [Toggle]: YES");
    EXPECT_EQ(s.Row(15), "(M) Auto TWIT Bad Posters [Toggle]: YES");
    EXPECT_EQ(s.Row(18), "(P) MultiLine Grafitti [Toggle]: NO") << "toggled twice";

    // The route address stays and can still be changed while the node list routes.
    EXPECT_TRUE(run.Run(Lines({"j", "b", "2:250/1", "d", run.ibbs, "q"}) + " ", RunConfigEditor));
    // The run before this one ended without a save, so this visit began from the defaults again
    // and its single J switched the flag from NO to YES. The blank after the lines answers the key
    // prompt that follows a save.
    std::string saved = run.Saved();
    ASSERT_EQ(saved.size(), 512u);
    EXPECT_EQ(saved.substr(35, 35), Field("2:250/1", 35));
    EXPECT_EQ(saved[432], 5) << "co-ordinator on";
    EXPECT_EQ(saved[430], 0);
}

TEST(ConfigEditor, EntriesThatAreRefusedOrIgnored) {
    // A refused value leaves the editor at the same prompt, so the next string in lines answers
    // that prompt and is not read as an option letter. An empty string gives up the entry and
    // keeps the old value. In the days case 40000 is refused for being over 32767, then 7.5 is
    // taken and shown as typed; rounding comes only with the save.
    struct Case {
        const char* what;
        std::vector<std::string_view> lines;
        int row;
        const char* shown;
    } const cases[] = {
        {"two letters at the option prompt", {"12", "ab"}, 3, "(A) Your Network Address: 0:0/0"},
        {"a letter naming no item", {"z"}, 3, "(A) Your Network Address: 0:0/0"},
        {"an empty value keeps the setting", {"k", ""}, 13, "(K) Sysop Name: Full SysOp Name"},
        {"backdrop 3", {"O", "3"}, 17, "(O) BackDrop Screen : 3.SCN"},
        {"a comma, then a clean entry",
         {"k", "Joe, Smith", "Joe Smith"},
         13,
         "(K) Sysop Name: Joe Smith"},
        {"a comma, then nothing", {"l", "Fish, Chips", ""}, 14, "(L) BBS Name: BBS Name"},
        {"an address without a net",
         {"a", "1:234", "2:250/160.1"},
         3,
         "(A) Your Network Address: 2:250/160.1"},
        {"days beyond 16 bits",
         {"n", "40000", "7.5"},
         16,
         "(N) Lockout TWITed users for : 7.5 days"},
        {"days of letters, then nothing",
         {"n", "many", ""},
         16,
         "(N) Lockout TWITed users for : 14 days"},
        {"a route of one word, then a good one",
         {"b", "garbage", "1:234/1"},
         4,
         "(B) Route To Address: 1:234/1"},
        {"lower-case path kept as typed",
         {"c", "/srv/bbs/wall"},
         5,
         "(C) Muralix Path: /srv/bbs/wall"},
        {"lower-case name kept", {"l", "the fish tank"}, 14, "(L) BBS Name: the fish tank"},
        {"blanks around an entry dropped", {"  b ", "  1:2/3  "}, 4, "(B) Route To Address: 1:2/3"},
    };
    for (const Case& c : cases) {
        ToolScreen run;
        std::string keys;
        // This repeats the work of Lines, which takes an initializer list and cannot be given the
        // vector of a case.
        for (std::string_view line : c.lines) keys.append(line).append("\r");
        EXPECT_FALSE(run.Run(keys, RunConfigEditor));
        EXPECT_EQ(run.screen().Row(c.row), c.shown) << c.what << "\n" << run.screen().Dump();
        // Each case must end back at the option prompt. A row with the right text is not enough,
        // since an unfinished entry also leaves the old value on show.
        EXPECT_EQ(run.screen().Row(22), "Option:?") << c.what;
    }
}

TEST(ConfigEditor, ARefusedEntryIsAskedForAgainWithTheReason) {
    const std::string address = "Type the address as zone:net/node, e.g. 2:250/160.";
    const std::string days = "Type the days as a number from 0 to 32767.";
    const std::string backdrop = "Type a backdrop number from 1 to 5.";
    // prompt_end is the column of the closing question mark, which is also the prompt's length:
    // "Full Sysop Name : ?" has 19 characters. Among the entries, 32767.5 is refused although its
    // whole part fits, and "01" is refused although it equals 1, so a backdrop must be a single
    // digit.
    struct Case {
        const char* letter;
        const char* entry;
        const char* prompt;
        int prompt_end;
        std::string hint;
        int row;
        const char* unchanged;
    } const cases[] = {
        {"k", "Joe, Smith", "Full Sysop Name : ?", 19,
         "Commas cannot be stored: type it again without them.", 13,
         "(K) Sysop Name: Full SysOp Name"},
        {"a", "garbage", "Your Network Address :  ?", 25, address, 3,
         "(A) Your Network Address: 0:0/0"},
        {"b", "garbage", "Route to Address : ?", 20, address, 4, "(B) Route To Address: 0:0/0"},
        {"b", "1:234", "Route to Address : ?", 20, address, 4, "(B) Route To Address: 0:0/0"},
        {"n", "abc", "Days to Lockout User : ?", 24, days, 16,
         "(N) Lockout TWITed users for : 14 days"},
        {"n", "7days", "Days to Lockout User : ?", 24, days, 16,
         "(N) Lockout TWITed users for : 14 days"},
        {"n", "-3", "Days to Lockout User : ?", 24, days, 16,
         "(N) Lockout TWITed users for : 14 days"},
        {"n", "32767.5", "Days to Lockout User : ?", 24, days, 16,
         "(N) Lockout TWITed users for : 14 days"},
        {"o", "9", "BackDrop Screen Number to Use [1 - 5]: ?", 40, backdrop, 17,
         "(O) BackDrop Screen : 1.SCN"},
        {"o", "01", "BackDrop Screen Number to Use [1 - 5]: ?", 40, backdrop, 17,
         "(O) BackDrop Screen : 1.SCN"},
    };
    for (const Case& c : cases) {
        ToolScreen run;
        // Nothing follows the refused entry, so the run stops at the repeated prompt with the
        // reason still on row 23.
        EXPECT_FALSE(run.Run(Lines({c.letter, c.entry}), RunConfigEditor));
        const test::VtScreen& s = run.screen();
        EXPECT_EQ(s.Row(22), c.prompt) << c.entry << "\n" << s.Dump();
        EXPECT_EQ(s.Foreground(22, 1), 10);
        EXPECT_EQ(s.Foreground(22, c.prompt_end), 11);
        EXPECT_EQ(s.Row(23), c.hint) << c.entry;
        EXPECT_EQ(s.Foreground(23, 1), 12);
        EXPECT_EQ(s.Row(c.row), c.unchanged) << c.entry;
    }
}

TEST(ConfigEditor, ADirectoryNotMadeYetIsStoredWithANote) {
    // A missing directory is no ground for refusal: the entry is stored either way, and note tells
    // whether row 23 mentions it. Relative entries are looked up from the wall's directory, where
    // Wall has made "ibbs" but not "inbound".
    struct Case {
        const char* letter;
        std::string entry;
        int row;
        const char* label;
        bool note;
    } const cases[] = {
        {"f", "/no/such/netmail", 8, "(F) *.MSG Path: ", true},
        {"g", "inbound", 9, "(G) File Path: ", true},
        {"d", "ibbs", 6, "(D) IBBS Path: ", false},  // beside the wall: there
        {"h", "/", 10, "(H) Logs Path: ", false},
    };
    for (const Case& c : cases) {
        Wall run;
        EXPECT_FALSE(run.Run(Lines({c.letter, c.entry}), RunConfigEditor));
        const test::VtScreen& s = run.screen();
        EXPECT_EQ(s.Row(c.row), c.label + c.entry) << s.Dump();
        EXPECT_EQ(
            s.Row(23),
            c.note ? "No directory " + c.entry + " yet: make it before the programs run." : "")
            << c.entry;
        // The option prompt is back, unlike after a refused entry, which keeps its own prompt on
        // this row.
        EXPECT_EQ(s.Row(22), "Option:?");
    }
}

TEST(ConfigEditor, ValuePromptsAtTheirColumns) {
    // column is where the question mark stands. For C the prompt is 28 characters long, so the
    // mark is in column 29 and typing starts in column 31, two further on.
    struct Case {
        const char* letter;
        const char* prompt;
        int column;
    } const cases[] = {
        {"a", "Your Network Address : ", 25},
        {"b", "Route to Address : ", 20},
        {"c", "Full Path to MURALIX [NO \\]:", 29},
        {"d", "Full Path to MXL-IBBS [NO \\]:", 30},
        {"e", "Full Path to IBBS Data Dir [NO \\]:", 36},
        {"f", "Full Path to *.MSG Dir [NO \\]:", 32},
        {"g", "Path to Inbound Files Dir [NO \\]:", 35},
        {"h", "Path to MURALIX Log Files Dir [NO \\]:", 38},
        {"k", "Full Sysop Name : ", 19},
        {"l", "Full BBS Name : ", 17},
        {"n", "Days to Lockout User : ", 24},
        {"o", "BackDrop Screen Number to Use [1 - 5]:", 40},
    };
    for (const Case& c : cases) {
        ToolScreen run;
        // "ab" is sent without Enter, so it is still being typed when the screen is read; with
        // Enter it would be taken or refused and the row redrawn.
        EXPECT_FALSE(run.Run(Lines({c.letter}) + "ab", RunConfigEditor));
        const test::VtScreen& s = run.screen();
        // Only the prompt's own length is compared, so its closing blank counts and the typed text
        // is left to the next check.
        EXPECT_EQ(s.Text(22, 1, static_cast<int>(std::string_view(c.prompt).size())), c.prompt)
            << s.Dump();
        EXPECT_EQ(s.Text(22, c.column, 4), "? ab") << c.letter;
        EXPECT_EQ(s.Foreground(22, 1), 10);
        EXPECT_EQ(s.Foreground(22, c.column + 2), 11);
    }
}

TEST(ConfigEditor, DefaultsSaveByteForByte) {
    Wall run;
    EXPECT_TRUE(run.Run(Lines({"q"}) + " ", RunConfigEditor));
    const std::string wall = run.wall().path();
    // The two addresses and six paths take 2 * 35 + 6 * 60 = 430 bytes. Three single bytes follow
    // at 430, the zone, net and node at 433, the sysop's name at 439, the days at 472, the board's
    // name at 474, and the last four bytes at 508. The other tests pick fields out of a saved file
    // by these offsets.
    std::string expected =
        Field("0:0/0", 35) + Field("0:0/0", 35) + Field(wall, 60) + Field(wall + "/ibbs", 60) +
        Field(wall + "/data", 60) + Field(wall + "/netmail", 60) + Field(wall + "/inbound", 60) +
        Field(wall + "/logs", 60) + std::string(3, '\0') + Int16(0) + Int16(0) + Int16(0) +
        Field("Full SysOp Name", 33) + Int16(14) + Field("BBS Name", 34) + std::string(1, '\0') +
        Int16(1) + std::string(1, '\0');
    // This checks the expected text itself, so a wrong width above is reported as such and not as
    // a fault in the saved files.
    ASSERT_EQ(expected.size(), 512u);
    EXPECT_EQ(run.Saved(), expected);
    EXPECT_EQ(run.SavedIbbs(), expected);
}

TEST(ConfigEditor, AMissingIbbsDirectoryIsNamedInTheFailure) {
    ToolScreen run;
    // The editor lets the write error pass to its caller, and the test needs the exception to read
    // its text. If none comes, FAIL ends the test here.
    try {
        run.Run(Lines({"d", run.Path("no-such-dir"), "q"}), RunConfigEditor);
        FAIL() << "the save should fail";
    } catch (const FileError& failure) {
        EXPECT_EQ(std::string(failure.what()), "cannot write " + run.Path("no-such-dir") +
                                                   "/MXL-IBBS.CFG: No such file or directory");
    }
    EXPECT_EQ(run.wall().Read("MURALIX.CFG").size(), 512u) << "the wall's file is written first";
}

TEST(ConfigEditor, SaveWritesBothFilesWithTheOwnNumbers) {
    Wall run;
    const std::string long_address(36, '9');
    // The slash and 60 letters make 61 characters, one more than the field holds. The entry is
    // accepted all the same, and the last letter is lost in the file.
    const std::string long_path = "/" + std::string(60, 'd');
    // Most letters are followed by their value; M is a toggle and Q the save, so those two stand
    // alone.
    EXPECT_TRUE(run.Run(Lines({"a", "1:234/56", "d", run.ibbs, "e", long_path, "k", "sam sysop",
                               "n", "7.5", "m", "q"}) +
                            " ",
                        RunConfigEditor));
    std::string saved = run.Saved();
    ASSERT_EQ(saved.size(), 512u);
    EXPECT_EQ(run.SavedIbbs(), saved) << "both files byte for byte";
    EXPECT_EQ(saved.substr(0, 35), Field("1:234/56", 35));
    EXPECT_EQ(saved.substr(130, 60), Field(run.ibbs, 60));
    EXPECT_EQ(saved.substr(190, 60), long_path.substr(0, 60)) << "cut to the field";
    // The save splits the address text into three numbers, so 1:234/56 is stored both as typed, at
    // offset 0, and as 1, 234 and 56 here.
    EXPECT_EQ(saved.substr(433, 6), Int16(1) + Int16(234) + Int16(56));
    EXPECT_EQ(saved.substr(439, 33), Field("sam sysop", 33));
    EXPECT_EQ(saved.substr(472, 2), Int16(8)) << "7.5 days rounds to 8";
    EXPECT_EQ(saved[508], 5);

    // A second visit loads what was saved; the point of an address rounds away.
    EXPECT_TRUE(run.Run(Lines({"a", "2:250/160.1", "n", "6.5", "q"}) + " ", RunConfigEditor));
    // saved is a copy of the first file and has to be read again after the second save.
    saved = run.Saved();
    EXPECT_EQ(run.SavedIbbs(), saved);
    EXPECT_EQ(saved.substr(433, 6), Int16(2) + Int16(250) + Int16(160));
    EXPECT_EQ(saved.substr(472, 2), Int16(6)) << "halves to the even neighbour";
    // The name was typed only in the first visit, so finding it here proves that the second one
    // started from the file.
    EXPECT_EQ(saved.substr(439, 33), Field("sam sysop", 33));
}

TEST(ConfigEditor, ASaveSaysWhereBothFilesWentThenTheMenuComesBack) {
    Wall run;
    // The main menu acts on a bare key, so "c" has no Enter, while the editor's lines need one.
    // The keys stop after the save, which leaves its message on the screen.
    EXPECT_FALSE(run.Run("c" + Lines({"d", run.ibbs, "q"}), RunMainMenu));
    std::string shown = run.screen().Dump();
    std::erase(shown, '\n');  // the line may wrap at column 80
    EXPECT_NE(
        shown.find("Saved " + run.Path("MURALIX.CFG") + " and " + run.ibbs + "/MXL-IBBS.CFG."),
        std::string::npos)
        << run.screen().Dump();
    EXPECT_NE(shown.find("Press Any Key to Exit"), std::string::npos);

    // D is not typed again: the IBBS path comes from the file saved by the run above. The blank
    // leaves the editor, and the menu is then waiting, hence false.
    EXPECT_FALSE(run.Run("c" + Lines({"q"}) + " ", RunMainMenu));
    const test::VtScreen& s = run.screen();
    EXPECT_EQ(s.Row(1), "MURALIX Setup Utility v1.1.0") << s.Dump();
    EXPECT_EQ(s.Row(12), "Option:");
    // The menu is shorter than the editor's screen, so these rows would still show old items if
    // the screen were not cleared.
    for (int row = 13; row <= 25; ++row) EXPECT_EQ(s.Row(row), "") << "row " << row;
    EXPECT_EQ(run.SavedIbbs(), run.Saved());

    // The next visit starts from the file, not from the abandoned edit.
    EXPECT_FALSE(run.Run("c" + Lines({"k", "Someone Else", "x"}) + "c", RunMainMenu));
    // The last "c" reopens the editor within the same run, so a name kept in memory after X would
    // show up here.
    EXPECT_EQ(run.screen().Row(13), "(K) Sysop Name: Full SysOp Name") << run.screen().Dump();
    EXPECT_EQ(run.screen().Row(6), "(D) IBBS Path: " + run.ibbs);
}

TEST(ConfigEditor, AHandMadeFileKeepsItsReservedByteAndOddFlags) {
    Wall run;
    ConfigRecord record = ConfigRecord::Defaults();
    record.ibbs_path = run.ibbs;
    record.reserved = 0x77;
    record.multiline_flag = 3;
    // The blanks after the address must not spoil its reading: the save below still finds 2, 250
    // and 160.
    record.own_address = "2:250/160   ";
    run.wall().Write("MURALIX.CFG", record.Encode());
    EXPECT_FALSE(run.Run(Lines({"p"}), RunConfigEditor));
    // Only 5 shows as YES. P leaves the 3 alone, where an ordinary toggle would have turned NO
    // into YES.
    EXPECT_EQ(run.screen().Row(18), "(P) MultiLine Grafitti [Toggle]: NO") << "3 is not 5";
    EXPECT_EQ(run.screen().Row(6), "(D) IBBS Path: " + run.ibbs);

    EXPECT_TRUE(run.Run(Lines({"p", "q"}) + " ", RunConfigEditor));
    std::string saved = run.Saved();
    EXPECT_EQ(static_cast<unsigned char>(saved[431]), 0x77);
    EXPECT_EQ(saved[511], 3) << "a flag the editor cannot toggle stays as it was";
    EXPECT_EQ(saved.substr(433, 6), Int16(2) + Int16(250) + Int16(160));
    EXPECT_EQ(run.SavedIbbs(), saved);
}

TEST(ConfigEditor, AMalformedLoadedAddressIsSavedAndReported) {
    Wall run;
    ConfigRecord record = ConfigRecord::Defaults();
    record.ibbs_path = run.ibbs;
    // The zone is missing. Typed at the prompt this would be refused, but from a file it is
    // accepted, and the save takes the zone as 0 and says so.
    record.own_address = "250/160";
    run.wall().Write("MURALIX.CFG", record.Encode());
    EXPECT_TRUE(run.Run(Lines({"q"}) + " ", RunConfigEditor));
    EXPECT_NE(run.screen().Dump().find("not zone:net/node; stored as 0:250/160"), std::string::npos)
        << run.screen().Dump();
    EXPECT_EQ(run.Saved().substr(433, 6), Int16(0) + Int16(250) + Int16(160));
}

}  // namespace
}  // namespace mx::setup
