// The run's screen on a terminal: lines and their PC colours.
#include <gtest/gtest.h>

#include "maint/run.hpp"
#include "tests/maint/wall.hpp"
#include "tests/support/fixed_clock.hpp"
#include "tests/support/vt_screen.hpp"

namespace mx::maint {
namespace {

// Of the two quotes only the one dated 01-15-1998 falls due, which gives the count of 1. No users
// are written, so the other three counts are 0.
TEST(MaintenanceScreen, LinesInTheirColours) {
    test::Wall wall;
    wall.Quotes({test::Quote("old", "01-15-1998"), test::Quote("new", "02-14-1998")});
    std::string bytes;
    Console console(bytes, ConsoleOptions{.terminal = true, .colour = true, .utf8 = false});
    FixedClock clock(DateTime{1998, 2, 15, 10, 0, 0});
    RunMaintenance(console, clock, wall.Path("MURALIX.CFG"));

    // The emulated screen interprets the control sequences, so the checks below see text and
    // colours by position and do not depend on the exact bytes sent.
    mx::test::VtScreen screen;
    screen.Feed(bytes);
    struct Expected {
        // Rows count from 1. Rows 2, 5, 9 and 14 are not in the table and are not checked.
        int row;
        const char* text;
        int colour;
    } const lines[] = {
        {1, "MURALIX Maintainance Utility v1.1.0", 7},
        {3, "# Scanning For Quotes Older Than 30 Days", 14},
        {4, "# Packing Quotes Database...Please Wait", 15},
        {6, "Finished Packing Quote Files", 10},
        {7, "# Scanning Users For No Posts For 30 Days", 14},
        {8, "# Scanning and Updating Twitted Users", 14},
        {10, "# 1 Quotes Deleted", 10},
        {11, "# 0 Users Deleted", 10},
        {12, "# 0 Twitted Users Updated", 10},
        {13, "# 0 New Twitted Users", 10},
        {15, "# Maintainance Completed Sucessfully", 10},
    };
    for (const Expected& line : lines) {
        EXPECT_EQ(screen.Row(line.row), line.text) << screen.Dump();
        EXPECT_EQ(screen.Foreground(line.row, 1), line.colour) << "row " << line.row;
        EXPECT_EQ(screen.Background(line.row, 1), 0);
    }
    // In "# 1 Quotes Deleted" the count stands in column 3 and the label starts in column 5. That
    // holds only for one-digit counts: with 10 the label would start in column 6.
    for (int row = 10; row <= 13; ++row) {
        EXPECT_EQ(screen.Foreground(row, 3), 15) << "the count, row " << row;
        EXPECT_EQ(screen.Foreground(row, 5), 11) << "the label, row " << row;
    }
}

}  // namespace
}  // namespace mx::maint
