// Removal from every wall: which lines a removal takes, and the queue and kept files.
#include "common/removals.hpp"

#include <gtest/gtest.h>

#include "common/clock.hpp"
#include "common/records.hpp"
#include "common/text.hpp"
#include "tests/support/records.hpp"
#include "tests/support/temp_dir.hpp"

namespace mx {
namespace {

using test::Bytes;
using test::Records;

// The defaults give one author and one board, so a test names only the part in which its line
// differs.
QuoteRecord Line(std::string text, std::string by = "Jo Smith", std::string at = "Alpha BBS") {
    QuoteRecord q;
    q.text = std::move(text);
    q.colour = 12;
    q.posted_by = std::move(by);
    q.posted_at = std::move(at);
    q.posted_on = "03-01-2027";
    return q;
}

TEST(RemovalMatch, TakesTheSameLineByTextAuthorAndBoardInAnyCase) {
    const QuoteRecord removal = Line("Buy cheap pills");
    const struct {
        QuoteRecord line;
        bool taken;
        const char* why;
    } cases[] = {
        {Line("Buy cheap pills"), true, "the line itself"},
        {Line("BUY CHEAP PILLS   "), true, "text in other case, trailing blanks"},
        {Line("Buy cheap pills", "JO SMITH", " alpha bbs "), true, "names trimmed, any case"},
        {Line(" Buy cheap pills"), false, "a leading blank is part of the text"},
        {Line("Buy cheap pill"), false, "another text"},
        {Line("Buy cheap pills", "Jo Smythe"), false, "another author"},
        {Line("Buy cheap pills", "Jo Smith", "Beta BBS"), false, "another board"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RemovalMatches(c.line.Encode(), removal.Encode()), c.taken) << c.why;
        // The direct comparison and the lookup in a set are separate ways to the same answer and
        // must agree on each case.
        EXPECT_EQ(RemovalSet(removal.Encode()).Matches(c.line.Encode()), c.taken) << c.why;
    }
    QuoteRecord other_colour = removal;
    other_colour.colour = 9;
    other_colour.posted_on = "12-31-2026";
    other_colour.continuation = 'Y';
    EXPECT_TRUE(RemovalMatches(other_colour.Encode(), removal.Encode()))
        << "colour, date and flags play no part";
}

// Looks up the first and the last of 300 entries. "spam 300" is not among them, though "spam 30"
// is, so the beginning of a text is not enough for a match.
TEST(RemovalMatch, ASetOfManyFindsEachOfItsLines) {
    std::vector<QuoteRecord> removals;
    for (int i = 0; i < 300; ++i) removals.push_back(Line("spam " + std::to_string(i)));
    const RemovalSet set(Bytes(removals));
    EXPECT_TRUE(set.Matches(Line("SPAM 299").Encode()));
    EXPECT_TRUE(set.Matches(Line("spam 0").Encode()));
    EXPECT_FALSE(set.Matches(Line("spam 300").Encode()));
    EXPECT_FALSE(RemovalSet().Matches(Line("spam 0").Encode()));
}

TEST(RemovalFiles, QueuedAndKeptOnceHoweverOftenAdded) {
    test::TempDir dir;
    const std::string queue = dir / "MURALIX.RMQ", kept = dir / "MURALIX.RMK";
    const std::string two = Bytes(std::vector<QuoteRecord>{Line("one"), Line("two")});
    EXPECT_EQ(QueueRemovals(queue, two), 2u);
    // Four records go in and one is added: "one" and "two" are in the file already, and the second
    // "three" repeats one from the same call. Duplicates are thus caught both against the file and
    // within the batch.
    EXPECT_EQ(QueueRemovals(queue, two + Line("three").Encode() + Line("three").Encode()), 1u);
    EXPECT_EQ(dir.Read("MURALIX.RMQ"), two + Line("three").Encode()) << "in order, each once";

    EXPECT_EQ(KeepRemovals(kept, two, "03-02-2027"), 2u);
    EXPECT_EQ(KeepRemovals(kept, two, "03-09-2027"), 0u) << "a later day adds nothing either";
    const auto records = Records<KeptRemoval>(dir.Read("MURALIX.RMK"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].removal, Line("two").Encode());
    // The first date stands. Adding the removal again a week later does not renew its sixty days.
    EXPECT_EQ(records[1].kept_on, "03-02-2027");
    EXPECT_TRUE(RemovalSet::Kept(kept).Matches(Line("ONE").Encode()));
    EXPECT_TRUE(RemovalSet::Kept(dir / "NONE.RMK").empty());
}

TEST(RemovalFiles, ATornRecordAtTheEndIsWrittenOver) {
    test::TempDir dir;
    const std::string queue = dir / "MURALIX.RMQ";
    // One whole record and 50 bytes of a second. The torn piece does not count as "two" being
    // queued, so the call returns 1, and the new record starts where the piece did. Appending
    // behind it would shift each later record by 50 bytes.
    dir.Write("MURALIX.RMQ", Line("one").Encode() + Line("two").Encode().substr(0, 50));
    EXPECT_EQ(QueueRemovals(queue, Line("two").Encode()), 1u);
    EXPECT_EQ(dir.Read("MURALIX.RMQ"), Line("one").Encode() + Line("two").Encode());
}

TEST(RemovalFiles, KeptRemovalsGoAfterSixtyDays) {
    test::TempDir dir;
    const std::string kept = dir / "MURALIX.RMK";
    std::string bytes;
    const struct {
        const char* text;
        const char* kept_on;
    } entries[] = {
        {"day 0", "01-01-2027"},  {"day 59", "03-01-2027"},     {"bad day", "02-30-2027"},
        {"day 60", "03-02-2027"}, {"prior year", "12-31-2026"}, {"torn", "03-0"},
    };
    // The names count days from 01-01-2027 and are not ages. On 03-02-2027 "day 0" is 60 days old
    // and just stays, while "day 60" was kept that same day.
    for (const auto& e : entries) bytes += KeptRemoval{Line(e.text).Encode(), e.kept_on}.Encode();
    dir.Write("MURALIX.RMK", bytes);
    // 03-02-2027 is day 60 after 01-01-2027; 61 after 12-31-2026.
    EXPECT_EQ(DropOldRemovals(kept, "03-02-2027"), 3u);
    std::vector<std::string> left;
    for (const KeptRemoval& k : Records<KeptRemoval>(dir.Read("MURALIX.RMK"))) {
        left.push_back(TrimRight(QuoteRecord::Decode(k.removal).text));
    }
    EXPECT_EQ(left, (std::vector<std::string>{"day 0", "day 59", "day 60"}));
    EXPECT_EQ(DropOldRemovals(kept, "03-02-2027"), 0u);
    EXPECT_EQ(DropOldRemovals(dir / "NONE.RMK", "03-02-2027"), 0u);
    // Cleaning up a missing file must not create it.
    EXPECT_FALSE(dir.Exists("NONE.RMK"));
}

TEST(DayNumberTest, CountsCalendarDays) {
    // The February pairs cover the leap year rules: 2024 and 2000 have a 29th, so two days pass,
    // while 2100 is divisible by 100 but not by 400 and has none.
    const struct {
        const char* a;
        const char* b;
        long days;
    } cases[] = {
        {"01-01-1970", "01-01-1970", 0}, {"02-28-2024", "03-01-2024", 2},
        {"02-28-2100", "03-01-2100", 1}, {"02-28-2000", "03-01-2000", 2},
        {"12-31-1999", "01-01-2000", 1}, {"01-01-2026", "01-01-2027", 365},
    };
    for (const auto& c : cases) {
        // Both dates must parse before they are dereferenced below; an empty optional has no value
        // to subtract.
        ASSERT_TRUE(DayNumber(c.a) && DayNumber(c.b)) << c.a << " " << c.b;
        EXPECT_EQ(*DayNumber(c.b) - *DayNumber(c.a), c.days) << c.a << " to " << c.b;
    }
    // Fixes the starting point, which the differences above cannot show.
    EXPECT_EQ(*DayNumber("01-01-1970"), 0);
    // The form is strict as well as the calendar: single digits, letters and a trailing character
    // are refused, just like a day or month that does not exist.
    for (const char* bad : {"02-29-2027", "13-01-2027", "00-10-2027", "1-1-2027", "ab-cd-efgh",
                            "04-31-2027", "01-01-2027x"}) {
        EXPECT_FALSE(DayNumber(bad)) << bad;
    }
}

}  // namespace
}  // namespace mx
