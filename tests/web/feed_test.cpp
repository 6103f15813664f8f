// The Atom feed and the colours of the page: which posts the feed holds and how, ids that
// stay with their post as the wall grows, and every text of the list readable on what it
// stands on.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "common/clock.hpp"
#include "tests/support/fixed_clock.hpp"
#include "tests/web/web_wall.hpp"
#include "web/atom_feed.hpp"
#include "web/site.hpp"
#include "web/style.hpp"

namespace mx::web {
namespace {

using test::Post;
using test::Quote;
using test::WebWall;

// With the time fixed, the stamps in the feed can be compared as exact text.
const FixedClock kClock({2026, 2, 15, 10, 5, 0});

// Calls the site writer in this process, without the mx-web program. Everything but the output
// directory keeps its default, and a repeated call writes over the same directory.
void Write(const WebWall& wall) {
    Options options;
    options.out_dir = wall.out;
    WriteSite(wall.dir.path(), options, kClock);
}

// Returns the first capture group of each match, in the order of the text, so a pattern needs at
// least one group. The regex is a named variable because the iterators keep a pointer to it.
std::vector<std::string> All(const std::string& text, const std::string& pattern) {
    std::vector<std::string> out;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it) {
        out.push_back((*it)[1]);
    }
    return out;
}

// The pattern starts at the entry tag, so an id belonging to the feed itself is not picked up.
std::vector<std::string> EntryIds(const std::string& feed) {
    return All(feed, "<entry>\n<id>([^<]*)</id>");
}

// There are 56 posts: 55 single lines and one of three lines, which counts once. The newest 50 are
// that post and one-liners 54 down to 6, so titles[49] is "one-liner 6" and numbers 0 to 5 drop
// out.
TEST(AtomFeed, HoldsTheNewestFiftyPostsNewestFirstEachWithItsLinesAuthorBoardAndDay) {
    WebWall wall(3, "Test Board");
    std::vector<QuoteRecord> quotes;
    for (int i = 0; i < 55; ++i) quotes.push_back(Quote("one-liner " + std::to_string(i), 10));
    for (const auto& q : Post({"Roses are red,", "violets are blue,", "this wall is new."}, 13,
                              "Mary Jane Watson")) {
        quotes.push_back(q);
    }
    wall.Quotes(quotes);
    Write(wall);
    const std::string feed = wall.Out("wall.atom");
    EXPECT_EQ(feed.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                         "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n",
                         0),
              0u);
    EXPECT_NE(feed.find("<title>Test Board - Graffiti Wall</title>"), std::string::npos);
    EXPECT_NE(feed.find("<updated>2026-02-15T10:05:00Z</updated>"), std::string::npos);
    EXPECT_NE(feed.find("<link rel=\"alternate\" type=\"text/html\" href=\"index.html\"/>"),
              std::string::npos);
    const auto titles = All(feed, "<entry>\n<id>[^<]*</id>\n<title>([^<]*)</title>");
    ASSERT_EQ(titles.size(), 50u);
    EXPECT_EQ(titles[0], "Roses are red,");
    EXPECT_EQ(titles[1], "one-liner 54");
    EXPECT_EQ(titles[49], "one-liner 6");
    // One long match pins the order of the elements as well as their text. The author is cut to
    // "Mary J", the day 02-14-2026 becomes midnight UTC, and the content has the three lines in
    // reading order, a blank line and then the byline.
    EXPECT_NE(feed.find("<title>Roses are red,</title>\n"
                        "<author><name>Mary J</name>\n</author>\n"
                        "<updated>2026-02-14T00:00:00Z</updated>\n"
                        "<category term=\"Far BBS\"/>\n"
                        "<content type=\"text\">Roses are red,\nviolets are blue,\n"
                        "this wall is new.\n\nMary J \u00b7 Far BBS \u00b7 02-14-2026</content>"),
              std::string::npos)
        << feed.substr(0, 1500);
    // The cut surname must not turn up anywhere in the feed, not just be absent from the author
    // element.
    EXPECT_EQ(feed.find("Watson"), std::string::npos);
    // The page names the feed.
    EXPECT_NE(wall.Out("index.html")
                  .find("<link rel=\"alternate\" type=\"application/atom+xml\" href=\"wall.atom\""),
              std::string::npos);
}

TEST(AtomFeed, APostKeepsItsIdAsTheWallGrowsAndTwinPostsGetTwo) {
    WebWall wall(3);
    std::vector<QuoteRecord> quotes = {Quote("same words", 10, "Jo Smith"),
                                       Quote("same words", 10, "Jo Smith"),
                                       Quote("other words", 10, "Jo Smith")};
    wall.Quotes(quotes);
    Write(wall);
    // Newest first, "other words" is at index 0 and the two equal posts are at 1 and 2.
    const auto first = EntryIds(wall.Out("wall.atom"));
    ASSERT_EQ(first.size(), 3u);
    EXPECT_NE(first[1], first[2]);  // the twins
    for (const auto& id : first) {
        // This is the form of a version 8 UUID: the third group starts with 8 and the fourth with
        // 8, 9, a or b.
        EXPECT_TRUE(std::regex_match(
            id, std::regex("urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-8[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                           "[0-9a-f]{12}")))
            << id;
    }
    Write(wall);
    EXPECT_EQ(EntryIds(wall.Out("wall.atom")), first);
    // A new post, a third twin among them: the older posts keep their ids.
    quotes.push_back(Quote("brand new", 12, "Ann Other"));
    // The new twin is the newest of three equal posts. Twins therefore have to be numbered from
    // the oldest; counted from the newest, the two older ones would each move up a number and
    // change their ids.
    quotes.push_back(Quote("same words", 10, "Jo Smith"));
    wall.Quotes(quotes);
    Write(wall);
    const auto grown = EntryIds(wall.Out("wall.atom"));
    ASSERT_EQ(grown.size(), 5u);
    // The two new posts come first in the feed, so the ids from index 2 on must be the earlier
    // list, unchanged and in the same order.
    EXPECT_EQ(std::vector<std::string>(grown.begin() + 2, grown.end()), first);
    EXPECT_EQ(std::set<std::string>(grown.begin(), grown.end()).size(), 5u);
    // What the post holds makes its id: another colour, board or day is another post.
    const QuoteRecord base = Quote("same words", 10, "Jo Smith");
    // Each copy differs from base in one field only, so an id that ignored that field would equal
    // the id of base and show up in the loop.
    QuoteRecord colour = base, board = base, day = base;
    colour.colour = 11;
    board.posted_at = "Near BBS";
    day.posted_on = "02-15-2026";
    const std::string id = EntryId({&base, 1}, 0);
    for (const QuoteRecord& other : {colour, board, day}) {
        EXPECT_NE(EntryId({&other, 1}, 0), id);
    }
    // The second argument tells twins apart: the same record numbered 1 must not get the id it has
    // as number 0.
    EXPECT_NE(EntryId({&base, 1}, 1), id);
}

TEST(AtomFeed, AnEntryWithoutADayOfItsOwnTakesTheRunsTime) {
    WebWall wall(3);
    // The first record has a day that cannot be read as a date, with month 13, day 45 and letters
    // in the year. The second has no text, author, board or day at all.
    wall.Quotes({Quote("no date", 10, "Jo Smith", 'N', "Far BBS", "13-45-20xx"),
                 Quote("", 10, "", 'N', "", "")});
    Write(wall);
    const std::string feed = wall.Out("wall.atom");
    // The count comes first because the loop would pass without checking anything if the pattern
    // matched nothing. Starting at the author's end tag leaves out the feed's own update time.
    EXPECT_EQ(All(feed, "</author>\n<updated>([^<]*)</updated>\n<category").size(), 2u);
    for (const auto& when : All(feed, "</author>\n<updated>([^<]*)</updated>\n<category")) {
        EXPECT_EQ(when, "2026-02-15T10:05:00Z");
    }
    EXPECT_NE(feed.find("<author><name>?</name>"), std::string::npos);  // no author at all
}

TEST(Contrast, EveryPcColourReadsOnTheListAtThreeToOne) {
    // The measure itself: the extremes, light grey on black and a colour on itself.
    EXPECT_NEAR(ContrastRatio(15, 0), 21.0, 1e-9);
    // The ratio does not depend on which of the two colours is the text and which the background.
    EXPECT_NEAR(ContrastRatio(0, 15), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(7, 0), 9.04, 0.01);
    EXPECT_NEAR(ContrastRatio(8, 7), 3.21, 0.01);
    EXPECT_DOUBLE_EQ(ContrastRatio(9, 9), 1.0);
    for (int colour = 0; colour < 16; ++colour) {
        const int background = ReadableBackground(colour);
        EXPECT_GE(ContrastRatio(colour, background), 3.0) << colour << " on " << background;
    }
    // The door's own choices (8 to 15) and the list's other texts stand on black but 8.
    for (int colour = 9; colour < 16; ++colour) EXPECT_EQ(ReadableBackground(colour), 0);
    // From the figures above, colour 8 on black comes to about 9.04 / 3.21 = 2.8, short of 3,
    // while on colour 7 it reaches 3.21.
    EXPECT_EQ(ReadableBackground(8), 7);
}

TEST(Contrast, EveryColouredTextBelowTheScreenReadsOnWhatItStandsOn) {
    WebWall wall(5);
    std::vector<QuoteRecord> quotes;
    // The range runs one past each end of the 16 PC colours, so records holding -1 and 16 must
    // also come out in a readable colour. That makes 18 lines.
    for (int colour = -1; colour <= 16; ++colour) {
        quotes.push_back(Quote("colour " + std::to_string(colour), colour, "Jo Smith"));
    }
    wall.Quotes(quotes);
    wall.Twits({{"Bad Boy", 5}, {"Rude Kid", 3}});
    Write(wall);
    std::string html = wall.Out("index.html");
    // The part from the screen up to the wall list is cut out, as its colours are not held to this
    // ratio. The second argument of erase is a length, hence the subtraction.
    html.erase(html.find("<div class=\"screen\">"),
               html.find("<div class=\"wall\">") - html.find("<div class=\"screen\">"));
    const std::regex coloured("class=\"[^\"]*\\bf([0-9]+)(?: b([0-9]+))?\"");
    int seen = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), coloured);
         it != std::sregex_iterator(); ++it, ++seen) {
        const int fg = std::stoi((*it)[1]);
        // A text with no background class of its own stands on the background of the list.
        const int bg = (*it)[2].matched ? std::stoi((*it)[2]) : kListBackground;
        EXPECT_GE(ContrastRatio(fg, bg), 3.0) << it->str();
    }
    // The total is 36 + 4 + 1 = 41. It keeps the loop from passing on no matches, and a newly
    // added coloured text has to be counted here.
    EXPECT_EQ(seen, 18 * 2 + 2 * 2 + 1);  // texts and names, the twits' names and counts, title
    // The loop sees only colours given by numbered classes, so the byline colour and the style
    // sheet's rule are checked separately.
    EXPECT_GE(ContrastRatio(kBylineColour, kListBackground), 3.0);
    EXPECT_NE(StyleSheet().find(".m { color: #aaaaaa; }"), std::string::npos);
}

}  // namespace
}  // namespace mx::web
