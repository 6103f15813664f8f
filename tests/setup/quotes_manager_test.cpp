// The quotes manager: browsing, deletion marks and the pack on leaving.
#include "setup/quotes_manager.hpp"

#include <cstdio>

#include "common/pack.hpp"
#include "common/removals.hpp"
#include "common/text.hpp"
#include "tests/setup/tool_fixture.hpp"

namespace mx::setup {
namespace {

using test::Bytes;
using test::Records;

// The defaults make a valid single quote by one author. Its board name is the one the removal
// tests give to their own board, so such a quote counts as posted here.
QuoteRecord Quote(const std::string& text, int colour = 11, const std::string& by = "Jo Smith") {
    QuoteRecord q;
    q.text = text;
    q.colour = static_cast<std::int16_t>(colour);
    q.posted_by = by;
    q.posted_at = "Test BBS";
    q.posted_on = "02-14-1998";
    return q;
}

// Fields read back from the file are padded to their full width, so the blanks are trimmed before
// texts are compared.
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
    // True means that the manager returned by itself; false means that the keys ran out while it
    // was still showing a quote, whose screen can then be checked.
    bool Manage(std::string_view keys) { return Run(keys, RunQuotesManager); }
};

TEST_F(QuotesManager, ShowsTheQuoteAtTheTablePlaces) {
    Quotes({Quote("  hello wall", 12, "Ann Other")});
    EXPECT_FALSE(Manage(""));
    ExpectText(2, 2, "-=< MURALIX Quotes Manager >=-", 11);
    ExpectText(4, 1, ">", 15);
    ExpectText(4, 3, "  hello wall", 12);
    // The text has 12 characters with its leading blanks and starts in column 3, so it ends in
    // column 14. One blank follows and the closing mark stands in column 16.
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
    // Colour 8 is the one value here that changes; its neighbour 9 and the higher ones are shown
    // as stored.
    const struct { int stored, shown; } cases[] = {{8, 7}, {9, 9}, {12, 12}, {15, 15}};
    for (const auto& c : cases) {
        Quotes({Quote("x", c.stored)});
        Manage("");
        EXPECT_EQ(screen().Foreground(4, 3), c.shown) << "stored " << c.stored;
    }
}

TEST_F(QuotesManager, BrowsingStopsAtBothEnds) {
    Quotes({Quote("one"), Quote("two"), Quote("three")});
    // Browsing starts at quote one and does not wrap: a third ] stays on three and a [ at the
    // start stays on one. In "]][" the steps are two, three, two. The last case adds keys that
    // must not move the quote.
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
    // The mark goes over the poster and the board, while the quote's own text stays readable.
    const QuoteRecord marked = Stored()[1];
    // The mark is already in the file although the manager was never left; leaving is needed for
    // the pack, not for the mark.
    EXPECT_EQ(marked.posted_by, FixedField("<DELETED>", 35));
    EXPECT_EQ(marked.posted_at, FixedField("<DELETED>", 34));
    EXPECT_EQ(TrimRight(marked.text), "two");

    // Quote two still carries its mark from the run before, and a second d must not take it off
    // again. The q starts the pack and the blank ends its pause.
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
    // Capital letters work like small ones. With both quotes marked the pack has nothing to keep,
    // so the wall file is gone afterwards and the pack file stays with no bytes in it.
    EXPECT_TRUE(Manage("D]DQ "));
    EXPECT_FALSE(dir_.Exists("MURALIX.DAT"));
    ASSERT_TRUE(dir_.Exists("MURALIX.PAK"));
    EXPECT_EQ(dir_.Read("MURALIX.PAK"), "");
}

TEST_F(QuotesManager, QuittingWithoutAMarkShowsNoPackAndNoPause) {
    Quotes({Quote("one"), Quote("two")});
    const std::string before = dir_.Read("MURALIX.DAT");
    // There is no key for a pause here, so true also shows that the manager returned straight from
    // the q.
    EXPECT_TRUE(Manage("]\rq"));
    EXPECT_EQ(output_.find("Packing"), std::string::npos);
    EXPECT_EQ(output_.find("Press Any Key"), std::string::npos);
    EXPECT_EQ(dir_.Read("MURALIX.DAT"), before);
}

TEST_F(QuotesManager, AnAbsentOrEmptyWallIsNotLeftBehind) {
    EXPECT_TRUE(Manage(""));
    EXPECT_FALSE(dir_.Exists("MURALIX.DAT"));
    // A hundred bytes that make up no quote count as an empty wall: the file is deleted and the
    // manager returns without asking for a key.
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
    // The wall is opened before another file is renamed over its path, as happens when a pack runs
    // while a quote is being shown. The write-back must reach the file that now has the name.
    RecordFile wall(path, QuoteRecord::kSize);
    // Record 3 is "it". In the new file "it" is record 2 and record 3 is "new", so writing by the
    // remembered number would mark the wrong quote.
    const std::string original = wall.Read(3);
    dir.Write("MURALIX.NEW",
              Bytes(std::vector<QuoteRecord>{Quote("kept"), Quote("it"), Quote("new")}));
    ASSERT_EQ(std::rename((dir / "MURALIX.NEW").c_str(), path.c_str()), 0);

    QuoteRecord mark = QuoteRecord::Decode(original);
    mark.posted_by = kDeletedMark;
    std::size_t number = 3;
    // The quote is found again by its original bytes, and number is changed from 3 to the place
    // where it now stands.
    ASSERT_TRUE(WriteBackQuote(wall, number, original, mark.Encode()));
    EXPECT_EQ(number, 2u);
    auto stored = Records<QuoteRecord>(dir.Read("MURALIX.DAT"));
    EXPECT_EQ(TrimRight(stored[1].posted_by), "<DELETED>");
    EXPECT_EQ(TrimRight(stored[2].posted_by), "Jo Smith") << "the new quote at 3 is kept";

    // A quote that the pack has dropped is not in the file any more. The call reports that with
    // false instead of writing over whichever record has the number.
    number = 1;
    EXPECT_FALSE(WriteBackQuote(wall, number, Quote("gone").Encode(), mark.Encode()));
}

// Removal from every wall: the X key marks the shown post, all its lines.
class QuotesRemoval : public QuotesManager {
  protected:
    // The name decides which posts count as the board's own, and the flag lets it remove posts of
    // other boards too. Calling this again replaces the configuration whole.
    void Board(const std::string& name, bool coordinator) {
        ConfigRecord config = ConfigRecord::Defaults();
        config.bbs_name = name;
        config.coordinator_flag = coordinator ? ConfigRecord::kOn : ConfigRecord::kOff;
        dir_.Write("MURALIX.CFG", config.Encode());
    }
    // A post of lines as the door stores them: the last line first.
    static std::vector<QuoteRecord> Post(const std::vector<std::string>& lines,
                                         const std::string& at = "Test BBS") {
        std::vector<QuoteRecord> records;
        // The test comes before the decrement, so the unsigned index runs down to 0 and stops
        // there. Post({"a", "b", "c"}) gives c, b and a.
        for (std::size_t i = lines.size(); i-- > 0;) {
            QuoteRecord q = Quote(lines[i]);
            q.posted_at = at;
            // Lines after the first carry Y and the first line carries N, so in file order a post
            // ends at its N record.
            q.continuation = i == 0 ? 'N' : 'Y';
            records.push_back(q);
        }
        return records;
    }
    static std::vector<QuoteRecord> Join(std::vector<std::vector<QuoteRecord>> posts) {
        std::vector<QuoteRecord> all;
        for (auto& post : posts) all.insert(all.end(), post.begin(), post.end());
        return all;
    }
    // The texts come in the order of the queue file, which is the wall's order: the last line of a
    // post first.
    std::vector<std::string> Queued() const {
        return Texts(Records<QuoteRecord>(dir_.Read("MURALIX.RMQ")));
    }
};

TEST_F(QuotesRemoval, XMarksTheShownPostAndXAgainUnmarksIt) {
    Board("Test BBS", false);
    Quotes({Quote("one"), Quote("two")});
    EXPECT_FALSE(Manage(""));
    ExpectText(12, 2, "[X]=Remove from Every Wall", 14);
    EXPECT_EQ(screen().Row(9), "");
    // Marks live only as long as one run. This run leaves quote two marked, and if that were kept,
    // the "]xX" further down would end with the mark on instead of off.
    EXPECT_FALSE(Manage("]x"));
    ExpectText(9, 2, "Marked for Removal from Every Wall", 12);
    EXPECT_EQ(screen().Row(4), "> two <");
    EXPECT_FALSE(Manage("]x[")) << "quote one is not marked";
    EXPECT_EQ(screen().Row(9), "");
    EXPECT_FALSE(Manage("]x[]")) << "the mark stays while browsing";
    ExpectText(9, 2, "Marked for Removal from Every Wall", 12);
    EXPECT_FALSE(Manage("]xX"));
    EXPECT_EQ(screen().Row(9), "");
    // With the mark taken off again there is nothing to pack or queue, so q returns without a
    // pause.
    EXPECT_TRUE(Manage("]xXq"));
    EXPECT_FALSE(dir_.Exists("MURALIX.RMQ")) << "unmarked: nothing queued";
    EXPECT_EQ(output_.find("Packing"), std::string::npos);
}

TEST_F(QuotesRemoval, LeavingPacksThePostOutAndQueuesAndKeepsAllItsLines) {
    Board("Test BBS", false);
    const std::vector<QuoteRecord> wall =
        Join({Post({"before"}), Post({"line 1", "line 2", "line 3"}), Post({"after"})});
    Quotes(wall);
    // Record 3 is line 1; each of the post's lines marks the whole post.
    for (std::string_view to_line : {"]]]", "]", "]]"}) {
        // The pack of the pass before has removed the post, so the wall is written anew. The queue
        // and the kept removals are not cleared, and three passes must still leave three records
        // in each.
        Quotes(wall);
        EXPECT_TRUE(Manage(std::string(to_line) + "xq "));
        EXPECT_EQ(Texts(Stored()), (std::vector<std::string>{"before", "after"})) << to_line;
        EXPECT_EQ(Queued(), (std::vector<std::string>{"line 3", "line 2", "line 1"}));
        // The queue must hold the same bytes in the same order as the wall did, not records
        // rebuilt from the shown text.
        EXPECT_EQ(dir_.Read("MURALIX.RMQ"),
                  Bytes(std::vector<QuoteRecord>(wall.begin() + 1, wall.begin() + 4)))
            << "the records as stored";
    }
    const auto kept = Records<KeptRemoval>(dir_.Read("MURALIX.RMK"));
    ASSERT_EQ(kept.size(), 3u) << "kept once, however often queued";
    EXPECT_EQ(kept[0].kept_on, "02-15-1998");
    ExpectText(1, 1, "Packing Quotes Database...Please Wait", 15);
    ExpectText(3, 1, "Finished Packing Quote Files", 10);
    // The count is of lines, not posts: one marked post of three lines gives 3.
    ExpectText(4, 1, "3 Lines Queued for Removal from Every Wall", 10);
    ExpectText(6, 1, "Press Any Key to Exit", 15);
}

TEST_F(QuotesRemoval, ABoardRemovesOnlyItsOwnPostsTheCoordinatorAny) {
    // Board names are compared without regard to letter case or outer blanks, so "  test bbs " is
    // this board. In the last case no configuration is written, so its coordinator value has no
    // effect.
    const struct {
        bool config, coordinator;
        const char* posted_at;
        const char* refusal;  // nothing: marked
    } cases[] = {
        {true, false, "  test bbs ", nullptr},
        {true, false, "Other BBS",
         "Posted at another board: only its sysop or the co-ordinator may remove it"},
        {true, true, "Other BBS", nullptr},
        {false, true, "Test BBS", "No MURALIX.CFG: this board's name is not known"},
    };
    for (const auto& c : cases) {
        // Configuration and queue are removed before each case, so neither can carry over from the
        // one before.
        std::remove((dir_ / "MURALIX.CFG").c_str());
        std::remove((dir_ / "MURALIX.RMQ").c_str());
        if (c.config) Board("Test BBS", c.coordinator);
        Quotes(Post({"one"}, c.posted_at));
        EXPECT_FALSE(Manage("x"));
        if (c.refusal == nullptr) {
            ExpectText(9, 2, "Marked for Removal from Every Wall", 12);
            EXPECT_EQ(screen().Row(13), "");
        } else {
            EXPECT_EQ(screen().Row(9), "") << c.posted_at;
            ExpectText(13, 2, c.refusal, 12);
            // A refused x leaves nothing marked, so q returns at once without a pack or a pause,
            // and the post stays on the wall.
            EXPECT_TRUE(Manage("xq"));
            EXPECT_FALSE(dir_.Exists("MURALIX.RMQ"));
            EXPECT_EQ(Texts(Stored()), (std::vector<std::string>{"one"}));
        }
    }
}

TEST_F(QuotesRemoval, AQuoteMarkedDeletedIsNotRemovedEverywhere) {
    // The board is the co-ordinator and the quote its own, so the refusal can only come from the
    // deletion mark.
    Board("Test BBS", true);
    Quotes({Quote("one")});
    EXPECT_FALSE(Manage("dx"));
    ExpectText(13, 2, "This quote is marked deleted: there is nothing to remove", 12);
    EXPECT_EQ(screen().Row(9), "");
}

TEST_F(QuotesRemoval, APostEndsAtAnotherAuthorAndAtThreeLines) {
    Board("Test BBS", false);
    // The flag is set by hand so that a case can hold runs of records that Post would not build,
    // such as a Y line with no first line after it.
    auto line = [](const char* text, const char* by, char continuation) {
        QuoteRecord q = Quote(text, 11, by);
        q.continuation = continuation;
        return q;
    };
    // The second case shows record "3" when x is pressed. The post runs from there to "1", which
    // is three lines, so "4" in front of it stays out although it has the same author and a Y.
    const struct {
        std::vector<QuoteRecord> wall;
        std::string keys;
        std::vector<std::string> queued;
    } cases[] = {
        // A continuation line of another author before the post is not part of it.
        {{line("bob's", "Bob", 'Y'), line("ann 2", "Ann", 'Y'), line("ann 1", "Ann", 'N')},
         "]]x",
         {"ann 2", "ann 1"}},
        // Nor is a fourth line, though its flag says it continues.
        {{line("4", "Ann", 'Y'), line("3", "Ann", 'Y'), line("2", "Ann", 'Y'),
          line("1", "Ann", 'N')},
         "]x",
         {"3", "2", "1"}},
        // A continuation line without its first line is a post of its own.
        {{line("alone", "Ann", 'Y'), line("next", "Bob", 'N')}, "x", {"alone"}},
    };
    for (const auto& c : cases) {
        // The queue outlives a run, so it is removed here to let each case compare its own lines
        // alone.
        std::remove((dir_ / "MURALIX.RMQ").c_str());
        Quotes(c.wall);
        // The q packs and queues what the case has marked, and the blank ends the pause that
        // follows.
        EXPECT_TRUE(Manage(c.keys + "q "));
        EXPECT_EQ(Queued(), c.queued) << c.keys;
    }
}

}  // namespace
}  // namespace mx::setup
