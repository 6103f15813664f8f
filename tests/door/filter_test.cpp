#include "door/filter.hpp"

#include <gtest/gtest.h>

#include "tests/door/door_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace mx::door {
namespace {

struct MaskCase {
    const char* text;
    std::vector<std::string> entries;
    const char* masked;
    int hits;
};

TEST(MaskBadWords, FollowsTheMaskingRules) {
    const MaskCase cases[] = {
        // a word between other words: only its letters become asterisks
        {"you are a darn fool", {"darn"}, "you are a **** fool", 1},
        // at the very end of the line the added blank matches
        {"well darn", {"darn"}, "well ****", 1},
        // followed directly by punctuation: not masked
        {"darn! and darn, again", {"darn"}, "darn! and darn, again", 0},
        // letter case of the text and of the list do not matter; the rest keeps its case
        {"What The DaRn Now", {"dArN"}, "What The **** Now", 1},
        // nothing is required before the entry: the end of a longer word is masked
        {"blowhard yells", {"hard"}, "blow**** yells", 1},
        // every occurrence, the overlapping ones included
        {"aa aa", {"a"}, "a* a*", 2},
        {"a a a", {"a a"}, "*****", 2},
        // a hit needs the blank after it, so inside a run only the end matches
        {"aaaa", {"aa"}, "aa**", 1},
        // blank entries are skipped rather than matching every line
        {"any text", {"", "   "}, "any text", 0},
        // a phrase is masked whole, its inner blank included
        {"such a bad word here", {"bad word"}, "such a ******** here", 1},
        // a leading blank of an entry only matches after a blank, and is masked too
        {"darn it", {" darn"}, "darn it", 0},
        {"oh darn it", {" darn"}, "oh***** it", 1},
        // trailing blanks of an entry are ignored
        {"a darn day", {"darn   "}, "a **** day", 1},
        // each entry sees the masks of the entries before it
        {"dang darn", {"darn", "****"}, "dang ****", 2},
        {"bad darn", {"darn", "bad"}, "*** ****", 2},
        // the line keeps its length and leading blanks
        {"   darn   ", {"darn"}, "   ****   ", 1},
        // no entries: nothing changes
        {"clean text", {}, "clean text", 0},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        const int hits = MaskBadWords(text, c.entries);
        EXPECT_EQ(text, c.masked) << "text \"" << c.text << "\"";
        EXPECT_EQ(hits, c.hits) << "text \"" << c.text << "\"";
    }
}

TEST(ReadBadWords, SkipsBlankLinesAndKeepsLeadingBlanks) {
    mx::test::TempDir dir;
    const auto path = dir.Write("MURALIX.BAD", "darn\r\n\r\n   \r\n heck  \r\nfrick\r\n");
    EXPECT_EQ(ReadBadWords(path), (std::vector<std::string>{"darn", " heck", "frick"}));
    EXPECT_TRUE(ReadBadWords(dir / "MISSING.BAD").empty());
}

// One post is filtered with the list as it stood at its first line: a sysop editing
// "MURALIX.BAD" while a caller saves three lines changes nothing halfway through.
class PostFilterTest : public DoorTest {};

TEST_F(PostFilterTest, ReadsTheListOnceForAllTheLinesOfAPost) {
    dir.Write("MURALIX.BAD", "darn\r\n");
    Session& session = Start();
    PostFilter filter(session);
    std::string first = "a darn line", second = "darn and heck";
    filter.FilterLine(first);
    dir.Write("MURALIX.BAD", "heck\r\n");
    filter.FilterLine(second);
    EXPECT_EQ(first, "a **** line");
    EXPECT_EQ(second, "**** and heck");

    PostFilter next_post(session);
    std::string third = "darn and heck";
    next_post.FilterLine(third);
    EXPECT_EQ(third, "darn and ****");
}

}  // namespace
}  // namespace mx::door
