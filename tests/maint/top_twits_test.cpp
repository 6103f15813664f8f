/*
 * Checks the ranking of twitted users, first in memory and then as the file built from the user
 * database. Users are offered to a table one by one, and the order of the offers decides between
 * equal counts. The table has fifteen rows whatever it was given, with filler rows after the real
 * ones. The file tests compare encoded records, so they also fix the bytes that are stored.
 */
#include "maint/top_twits.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/maint/wall.hpp"

namespace mx::maint {
namespace {

using Row = std::pair<std::string, int>;

// Gives the stored form of one row, so a test can compare file contents or a row without decoding
// them.
std::string RowBytes(const char* name, int twits, int mark) {
    return TopTwitRecord{name, static_cast<std::int16_t>(twits), static_cast<std::int16_t>(mark)}
        .Encode();
}

// Offers the users in the given order to a new table, so no call sees rows from an earlier one,
// and returns the ranked rows alone.
std::vector<Row> Ranked(const std::vector<Row>& users) {
    TopTwitsTable table;
    for (const auto& [name, twits] : users) table.Offer(name, twits);
    std::vector<Row> out;
    for (const TopTwitRecord& row : table.rows()) {
        // A row taken by a user has mark 8, and a filler row has mark 0 and is left out.
        if (row.mark == 8) out.emplace_back(row.name, row.twits);
    }
    return out;
}

TEST(TopTwitsTable, FallingCountsWithFileOrderAmongEquals) {
    struct Case {
        const char* what;
        std::vector<Row> users;
        std::vector<Row> expected;
    } const cases[] = {
        {"equal counts keep file order",
         {{"A", 3}, {"B", 5}, {"C", 3}},
         {{"B", 5}, {"A", 3}, {"C", 3}}},
        // A displaced row that meets one of equal count stays above it.
        {"displaced rows keep their order",
         {{"A", 2}, {"B", 2}, {"C", 3}},
         {{"C", 3}, {"A", 2}, {"B", 2}}},
        {"no twits, no row", {{"A", 0}, {"B", -1}, {"C", 1}}, {{"C", 1}}},
        {"rising counts",
         {{"A", 1}, {"B", 2}, {"C", 3}, {"D", 2}},
         {{"C", 3}, {"B", 2}, {"D", 2}, {"A", 1}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Ranked(c.users), c.expected) << c.what;
}

TEST(TopTwitsTable, FifteenRowsAtMostAndFillerRowsAfter) {
    std::vector<Row> sixteen;
    // Sixteen users with one twit each are one more than the table holds, so only the order of
    // arrival can decide who drops out.
    for (int i = 1; i <= 16; ++i) {
        std::string name(1, 'U');
        name.append(std::to_string(i));
        sixteen.emplace_back(name, 1);
    }
    std::vector<Row> ranked = Ranked(sixteen);
    ASSERT_EQ(ranked.size(), 15u);
    EXPECT_EQ(ranked.back().first, "U15") << "the sixteenth equal is left out";

    // A higher count arriving last still gets in and pushes the last equal out.
    sixteen.emplace_back("Late", 2);
    // All seventeen are offered again. Late takes the first row and U1 to U14 fill the other
    // fourteen, so U15 and U16 are out.
    ranked = Ranked(sixteen);
    EXPECT_EQ(ranked.front().first, "Late");
    EXPECT_EQ(ranked.back().first, "U14");

    TopTwitsTable table;
    table.Offer("Only", 4);
    // With one user in the table the filler starts at index 1; index 14 is the last row and must
    // be the same.
    const TopTwitRecord& filler = table.rows()[1];
    EXPECT_EQ(filler.Encode(), RowBytes("No One Yet", 0, 0));
    EXPECT_EQ(table.rows()[14].Encode(), filler.Encode());
}

TEST(RebuildTopTwits, ReplacesTheOldFileWithFifteenRecords) {
    test::Wall wall;
    wall.Users({test::User("jo Smith", "01-01-1998", 'N', 2), test::User("Al", "01-01-1998")});
    // An old file with 17 records and a scratch file left by a stopped run: the new
    // list replaces the old one whole, no tail kept, no scratch left.
    std::string old(17 * TopTwitRecord::kSize, 'x');
    wall.dir.Write("MURALIX.TTT", old);
    wall.dir.Write("MURALIX.TTN", std::string(3, 'y'));

    RebuildTopTwits(wall.Path("PLAYER.DAT"), wall.Path("MURALIX.TTT"), wall.Path("MURALIX.TTN"));

    const std::string bytes = wall.dir.Read("MURALIX.TTT");
    // Records are 37 bytes, so the new file has 15 * 37 = 555 bytes, where the old one had 17 * 37
    // = 629.
    ASSERT_EQ(bytes.size(), 15 * TopTwitRecord::kSize);
    EXPECT_EQ(bytes.substr(0, 37), RowBytes("jo Smith", 2, 8))
        << "the name as stored, letter case kept";
    // Al was given no twit count and takes no row, so the second record is already filler.
    EXPECT_EQ(bytes.substr(37, 37), RowBytes("No One Yet", 0, 0));
    EXPECT_FALSE(wall.dir.Exists("MURALIX.TTN"));
}

// A missing user database counts as one without users: the list is still written at full length
// and no error is raised.
TEST(RebuildTopTwits, NoUserDatabaseGivesFillerRowsOnly) {
    mx::test::TempDir dir;
    RebuildTopTwits(dir / "PLAYER.DAT", dir / "MURALIX.TTT", dir / "MURALIX.TTN");
    std::string expected;
    for (int i = 0; i < 15; ++i) expected += RowBytes("No One Yet", 0, 0);
    EXPECT_EQ(dir.Read("MURALIX.TTT"), expected);
}

}  // namespace
}  // namespace mx::maint
