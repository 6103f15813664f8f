// The quotes manager: browsing, deletion marks and the pack on leaving.
#include "setup/quotes_manager.hpp"

#include <cstdio>

#include "common/pack.hpp"
#include "common/text.hpp"
#include "tests/setup/tool_fixture.hpp"

namespace mx::setup {
namespace {

using test::Bytes;
using test::Records;

QuoteRecord Quote(const std::string& text, int colour = 11, const std::string& by = "Jo Smith") {
    QuoteRecord q;
    q.text = text;
    q.colour = static_cast<std::int16_t>(colour);
    q.posted_by = by;
    q.posted_at = "Test BBS";
    q.posted_on = "02-14-1998";
    return q;
}

std::vector<std::string> Texts(const std::vector<QuoteRecord>& quotes) {
    std::vector<std::string> texts;
    for (const QuoteRecord& q : quotes) texts.push_back(TrimRight(q.text));
    return texts;
}

class QuotesManager : public test::ToolFixture {
  protected:
    void Quotes(const std::vector<QuoteRecord>& quotes) {
        dir_.Write("MURALIX.DAT", Bytes(quotes));
    }
    std::vector<QuoteRecord> Stored() const {
        return Records<QuoteRecord>(dir_.Read("MURALIX.DAT"));
    }
    bool Manage(std::string_view keys) { return Run(keys, RunQuotesManager); }
};

TEST_F(QuotesManager, ShowsTheQuoteAtTheTablePlaces) {
    Quotes({Quote("  hello wall", 12, "Ann Other")});
    EXPECT_FALSE(Manage(""));
    ExpectText(2, 2, "-=< MURALIX Quotes Manager >=-", 11);
    ExpectText(4, 1, ">", 15);
    ExpectText(4, 3, "  hello wall", 12);
    ExpectText(4, 16, "<", 15);
    EXPECT_EQ(screen().Row(4), ">   hello wall <") << "one blank on each side";
    ExpectText(6, 2, "Posted at :", 10);
    ExpectText(6, 14, "Test BBS", 15);
    ExpectText(7, 2, "Posted by :", 10);
    ExpectText(7, 14, "Ann Other", 15);
    ExpectText(8, 2, "Posted on :", 10);
    ExpectText(8, 14, "02-14-1998", 15);
    ExpectText(10, 2, "[D]elete Quote,   [Q]uit", 14);
    ExpectText(11, 2, "[=Back,  ]=Next", 14);
}

TEST_F(QuotesManager, ColourEightIsShownAsSeven) {
    const struct { int stored, shown; } cases[] = {{8, 7}, {9, 9}, {12, 12}, {15, 15}};
    for (const auto& c : cases) {
        Quotes({Quote("x", c.stored)});
        Manage("");
        EXPECT_EQ(screen().Foreground(4, 3), c.shown) << "stored " << c.stored;
    }
}

TEST_F(QuotesManager, BrowsingStopsAtBothEnds) {
    Quotes({Quote("one"), Quote("two"), Quote("three")});
    const struct {
        std::string_view keys;
        std::string_view row;
    } cases[] = {
        {"]", "> two <"}, {"]]", "> three <"}, {"]]]", "> three <"},
        {"[", "> one <"}, {"]][", "> two <"},  {"]\r x", "> two <"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Manage(c.keys));
        EXPECT_EQ(screen().Row(4), c.row) << "keys " << c.keys;
    }
}

TEST_F(QuotesManager, MarkingQuoteTwoOfThreeLeavesOneAndThree) {
    Quotes({Quote("one"), Quote("two"), Quote("three")});
    EXPECT_FALSE(Manage("]d"));
    ExpectText(6, 14, "<DELETED>", 15);
    ExpectText(7, 14, "<DELETED>", 15);
    EXPECT_EQ(screen().Row(4), "> two <");
    const QuoteRecord marked = Stored()[1];
    EXPECT_EQ(marked.posted_by, FixedField("<DELETED>", 35));
    EXPECT_EQ(marked.posted_at, FixedField("<DELETED>", 34));
    EXPECT_EQ(TrimRight(marked.text), "two");

    EXPECT_TRUE(Manage("]dq "));
    EXPECT_EQ(Texts(Stored()), (std::vector<std::string>{"one", "three"}));
    EXPECT_FALSE(dir_.Exists("MURALIX.PAK"));
    ExpectText(1, 1, "Packing Quotes Database...Please Wait", 15);
    EXPECT_EQ(screen().Row(2), "");
    ExpectText(3, 1, "Finished Packing Quote Files", 10);
    EXPECT_EQ(screen().Row(4), "");
    ExpectText(5, 1, "Press Any Key to Exit", 15);
}

TEST_F(QuotesManager, MarkingEveryQuoteLeavesOnlyAnEmptyPackFile) {
    Quotes({Quote("one"), Quote("two")});
    EXPECT_TRUE(Manage("D]DQ "));
    EXPECT_FALSE(dir_.Exists("MURALIX.DAT"));
    ASSERT_TRUE(dir_.Exists("MURALIX.PAK"));
    EXPECT_EQ(dir_.Read("MURALIX.PAK"), "");
}

TEST_F(QuotesManager, QuittingWithoutAMarkShowsNoPackAndNoPause) {
    Quotes({Quote("one"), Quote("two")});
    const std::string before = dir_.Read("MURALIX.DAT");
    EXPECT_TRUE(Manage("]\rq"));
    EXPECT_EQ(output_.find("Packing"), std::string::npos);
    EXPECT_EQ(output_.find("Press Any Key"), std::string::npos);
    EXPECT_EQ(dir_.Read("MURALIX.DAT"), before);
}

TEST_F(QuotesManager, AnAbsentOrEmptyWallIsNotLeftBehind) {
    EXPECT_TRUE(Manage(""));
    EXPECT_FALSE(dir_.Exists("MURALIX.DAT"));
    dir_.Write("MURALIX.DAT", std::string(100, 'x'));
    EXPECT_TRUE(Manage(""));
    EXPECT_FALSE(dir_.Exists("MURALIX.DAT"));
    EXPECT_EQ(output_, "") << "nothing shown";
}

TEST(QuoteWriteBack, FollowsTheQuoteAPackMoved) {
    mx::test::TempDir dir;
    const std::string path = dir / "MURALIX.DAT";
    dir.Write("MURALIX.DAT",
              Bytes(std::vector<QuoteRecord>{Quote("gone"), Quote("kept"), Quote("it")}));
    RecordFile wall(path, QuoteRecord::kSize);
    const std::string original = wall.Read(3);
    dir.Write("MURALIX.NEW",
              Bytes(std::vector<QuoteRecord>{Quote("kept"), Quote("it"), Quote("new")}));
    ASSERT_EQ(std::rename((dir / "MURALIX.NEW").c_str(), path.c_str()), 0);

    QuoteRecord mark = QuoteRecord::Decode(original);
    mark.posted_by = kDeletedMark;
    std::size_t number = 3;
    ASSERT_TRUE(WriteBackQuote(wall, number, original, mark.Encode()));
    EXPECT_EQ(number, 2u);
    auto stored = Records<QuoteRecord>(dir.Read("MURALIX.DAT"));
    EXPECT_EQ(TrimRight(stored[1].posted_by), "<DELETED>");
    EXPECT_EQ(TrimRight(stored[2].posted_by), "Jo Smith") << "the new quote at 3 is kept";

    number = 1;
    EXPECT_FALSE(WriteBackQuote(wall, number, Quote("gone").Encode(), mark.Encode()));
}

}  // namespace
}  // namespace mx::setup
