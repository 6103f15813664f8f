// The status screen on a terminal: texts at their rows and columns in their colours.
#include <gtest/gtest.h>
#include <unistd.h>

#include "ibbs/run.hpp"
#include "tests/ibbs/board.hpp"
#include "tests/support/fixed_clock.hpp"
#include "tests/support/vt_screen.hpp"

namespace mx::ibbs {
namespace {

// Runs a job in the board's IBBS directory on a terminal console and returns what the
// screen showed just before the end of the run cleared it.
std::string ScreenBeforeTheEnd(const test::Board& board, const std::string& word) {
    std::string bytes;
    // With utf8 off a frame character goes out as one byte, so the tests can write it as one
    // escape and count it as one column.
    Console console(bytes, ConsoleOptions{.terminal = true, .colour = true, .utf8 = false});
    FixedClock clock(DateTime{1999, 12, 24, 3, 15, 0});
    // With a null buffer getcwd allocates the path itself, hence the free below. The working
    // directory belongs to the whole process, so it must be put back before the next test runs.
    char* previous = ::getcwd(nullptr, 0);
    EXPECT_EQ(::chdir(board.Dir("ibbs").c_str()), 0);
    RunOptions options;
    // Relative, so it is found only because of the chdir above.
    options.config_path = "MXL-IBBS.CFG";
    options.end_pause = std::chrono::milliseconds(0);
    options.errors = nullptr;
    std::vector<std::string> arguments = {word};
    // EXPECT rather than ASSERT: a failed run still goes on to restore the directory.
    EXPECT_EQ(RunProcessor(arguments, console, clock, options), 0);
    EXPECT_EQ(::chdir(previous), 0);
    std::free(previous);
    // The last clear-screen is the one at the end of the run; cutting there leaves the final
    // picture in place. If there were none, rfind would give npos and the whole output would be
    // kept.
    std::size_t end = bytes.rfind("\x1b[2J");
    return bytes.substr(0, end);
}

// Rows and columns count from 1.
struct Expected {
    int row;
    int column;
    const char* text;
    int colour;
};

void ExpectTexts(const mx::test::VtScreen& screen, const std::vector<Expected>& texts) {
    for (const Expected& e : texts) {
        std::string text(e.text);
        // The text is compared over its full length, but the colours below only at its first cell.
        EXPECT_EQ(screen.Text(e.row, e.column, static_cast<int>(text.size())), text)
            << e.row << "," << e.column << "\n"
            << screen.Dump();
        EXPECT_EQ(screen.Foreground(e.row, e.column), e.colour) << e.row << "," << e.column;
        EXPECT_EQ(screen.Background(e.row, e.column), 0);
    }
}

TEST(IbbsScreen, FrameAndLabels) {
    test::Board board(77);
    mx::test::VtScreen screen;
    screen.Feed(ScreenBeforeTheEnd(board, "-IBBSIN"));
    ExpectTexts(screen, {
                            {8, 2, "\xDA\xC4\xC4", 2},
                            {8, 79, "\xBF", 2},
                            {9, 2, "\xB3", 2},
                            {20, 79, "\xB3", 2},
                            {21, 2, "\xC0", 2},
                            {21, 79, "\xD9", 2},
                            {11, 8, "Records", 10},
                            {13, 5, "Muralix: ", 11},
                            {15, 6, "New   : ", 11},
                            {17, 6, "Dupes : ", 11},
                            {13, 50, "To Node: ", 11},
                            {9, 34, " INBOUND ", 15},
                        });
    // Twelve blanks, then text from column 13. Row leaves out trailing blanks, so a size of 68
    // puts the last character in column 68.
    for (int row = 2; row <= 4; ++row) {
        EXPECT_EQ(screen.Text(row, 1, 12), std::string(12, ' '));
        EXPECT_EQ(screen.Foreground(row, 13), 10) << row;
        EXPECT_EQ(screen.Row(row).size(), 68u) << row;
    }
    EXPECT_NE(screen.Row(6).find("1.0.2"), std::string::npos);
    // find counts from 0 and columns from 1, hence the + 1.
    EXPECT_EQ(screen.Foreground(6, static_cast<int>(screen.Row(6).find("1.0.2")) + 1), 12);
}

TEST(IbbsScreen, OutboundShowsTheExportCountAndTheDestination) {
    test::Board board(77);
    board.Export({test::Quote("a"), test::Quote("b"), test::Quote("c")});
    mx::test::VtScreen screen;
    screen.Feed(ScreenBeforeTheEnd(board, "-IBBSOUT"));
    // A count starts with a blank that falls on the last cell of its label: "Muralix: " fills
    // columns 5 to 13, so the 3 stands in column 14.
    ExpectTexts(screen, {{9, 34, " OUTBOUND ", 15}, {13, 13, " 3", 14}, {13, 59, "1:234/1", 14}});
}

TEST(IbbsScreen, InboundShowsPacketAddedAndDuplicates) {
    test::Board board(77);
    board.Wall({test::Quote("old")});
    // The "xx" is a part record at the packet's end. The screen shows the packet's bytes divided
    // by the record size: (2 * 143 + 2) / 143 = 2.013986.
    board.Write(
        "inbound", "MXL00077.TBO",
        test::Bytes(std::vector<QuoteRecord>{test::Quote("old"), test::Quote("new")}) + "xx");
    mx::test::VtScreen screen;
    screen.Feed(ScreenBeforeTheEnd(board, "-IBBSIN"));
    // Row 13 shows the wall's one record from before the run, row 17 the one duplicate, "old".
    ExpectTexts(screen, {{15, 13, " 2.013986", 14}, {13, 13, " 1", 14}, {17, 13, " 1", 14}});
}

TEST(IbbsScreen, CoordinatorModesAndCounts) {
    test::Board hub(1, true);
    // The hub is in its own node list, yet the destination shown is node 2.
    hub.NodeList({test::Node(1, 234, 1), test::Node(1, 234, 2)});
    hub.Export({test::Quote("q")});
    // Each run gets a new screen, so text left by an earlier run cannot satisfy a later check.
    mx::test::VtScreen out;
    out.Feed(ScreenBeforeTheEnd(hub, "-IBBSOUT"));
    ExpectTexts(out, {{9, 28, " CO-ORDINATOR OUTBOUND ", 15},
                      {13, 13, " 1", 14},
                      {15, 13, " 1", 14},
                      {13, 59, "1:234/2", 14}});

    hub.Wall({test::Quote("w1"), test::Quote("w2")});
    hub.Write("inbound", "MXL00002.TBI", test::Quote("x").Encode());
    mx::test::VtScreen in;
    in.Feed(ScreenBeforeTheEnd(hub, "-IBBSIN"));
    // The 2 is the wall before "x" is added; here the count starts in column 14, not 13.
    ExpectTexts(in, {{9, 28, " CO-ORDINATOR INBOUND ", 15}, {13, 14, " 2", 14}});

    hub.Write("wall", "MURALIX.BUS", "x\r\n");
    mx::test::VtScreen lockout;
    lockout.Feed(ScreenBeforeTheEnd(hub, "-LOCKOUT"));
    ExpectTexts(lockout, {{9, 30, " LOCKOUT OUTBOUND ", 15}, {13, 59, "1:234/2", 14}});
    mx::test::VtScreen nodelist;
    nodelist.Feed(ScreenBeforeTheEnd(hub, "-NODELIST"));
    ExpectTexts(nodelist, {{9, 30, " NODELIST OUTBOUND ", 15}});
}

TEST(IbbsScreen, FailureLineReplacesTheScreen) {
    test::Board board(77);
    std::filesystem::remove(board.File("ibbs", "MXL-IBBS.CFG"));
    std::string bytes;
    Console console(bytes, ConsoleOptions{.terminal = true, .colour = true, .utf8 = false});
    FixedClock clock(DateTime{1999, 12, 24, 3, 15, 0});
    RunOptions options;
    // A full path, so this run needs no change of directory.
    options.config_path = board.File("ibbs", "MXL-IBBS.CFG");
    options.errors = nullptr;
    std::vector<std::string> arguments = {"-IBBSIN"};
    EXPECT_EQ(RunProcessor(arguments, console, clock, options), 1);
    mx::test::VtScreen screen;
    // All the output is fed, uncut: the error line must be what remains after any clearing, alone
    // on the top row.
    screen.Feed(bytes);
    EXPECT_EQ(screen.Row(1), "ERROR:001 - Invalid Configuration Data, Run MXL-UTIL");
}

}  // namespace
}  // namespace mx::ibbs
