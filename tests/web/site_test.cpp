// The web page writer on a small wall: what the pages show, in which order and colour,
// how hostile records are made inert, paging, and which files a run replaces.
#include "web/site.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <set>

#include "common/clock.hpp"
#include "common/config.hpp"
#include "common/errors.hpp"
#include "tests/support/fixed_clock.hpp"
#include "tests/web/web_wall.hpp"
#include "web/escape.hpp"
#include "web/wall_page.hpp"

namespace mx::web {
namespace {

using test::DoorRow;
using test::Post;
using test::Quote;
using test::Rows;
using test::ShownRow;
using test::WebWall;

// Each run in these tests takes this time, so the "Updated" line is fixed text. It lies one day
// after 02-14-2026, the date Quote gives a record by default.
const FixedClock kClock({2026, 2, 15, 10, 5, 0});

// Zero for max_pages sets no limit: on a wall of seven single lines Paged(1) gives seven pages,
// while Paged(2, 2) stops after two pages with four lines.
Options Paged(std::size_t lines_per_page, std::size_t max_pages = 0) {
    Options options;
    options.lines_per_page = lines_per_page;
    options.max_pages = max_pages;
    return options;
}

// The page size keeps its default here, and the flag alone puts the whole wall on one page.
Options All() {
    Options options;
    options.all = true;
    return options;
}

// Replaces any out_dir the caller has set, so a test about the output directory itself has to call
// WriteSite directly.
Summary Write(const WebWall& wall, Options options = {}) {
    options.out_dir = wall.out;
    return WriteSite(wall.dir.path(), options, kClock);
}

// Oldest first: a one-liner, a three-line post, a one-liner in a colour out of range.
std::vector<QuoteRecord> SmallWall() {
    std::vector<QuoteRecord> quotes = {Quote("First!", 10, "Solo")};
    // Post hands back the last line first, as the file holds it, so its records can be appended as
    // they come. Read backwards from the end of the file, the post then starts with "Roses are
    // red,".
    for (const auto& q : Post({"Roses are red,", "violets are blue,", "this wall is new."}, 13,
                              "Mary Jane Watson")) {
        quotes.push_back(q);
    }
    // Colour 42 is outside the PC's 0 to 15, and the page is expected to show it as class f7.
    quotes.push_back(Quote("Out of range", 42, "Jo Smith"));
    return quotes;
}

TEST(WebPage, ShowsTheWallNewestFirstInTheDoorsColumnsAndColours) {
    WebWall wall(3);
    wall.Quotes(SmallWall());
    const Summary summary = Write(wall);
    // wall_lines counts the records in the file and lines those put on pages. They are equal here
    // because no page limit cuts the wall short.
    EXPECT_EQ(summary.wall_lines, 5u);
    EXPECT_EQ(summary.lines, 5u);
    EXPECT_EQ(summary.pages, 1u);
    const std::string html = wall.Out("index.html");
    // A name is cut to its first word and one letter of the next: "Mary Jane Watson" gives "Mary
    // J", and "Solo" stays whole. Only the first line of a post carries it, so the lines below
    // have a blank name and no name class.
    const std::vector<ShownRow> expected = {
        {DoorRow("Jo S", "Out of range"), "f11", "f7"},
        {DoorRow("Mary J", "Roses are red,"), "f11", "f13"},
        {DoorRow("", "violets are blue,"), "", "f13"},
        {DoorRow("", "this wall is new."), "", "f13"},
        {DoorRow("Solo", "First!"), "f11", "f10"},
    };
    EXPECT_EQ(Rows(html), expected);
    // One byline per post, with the board and the date, never the full name.
    EXPECT_EQ(test::Bylines(html),
              (std::vector<std::string>{"Jo S \u00b7 Far BBS \u00b7 02-14-2026",
                                        "Mary J \u00b7 Far BBS \u00b7 02-14-2026",
                                        "Solo \u00b7 Far BBS \u00b7 02-14-2026"}));
    EXPECT_EQ(html.find("Watson"), std::string::npos);
    // The three lines of the post stand together in one article.
    EXPECT_NE(html.find("<article class=\"post\">\n<div class=\"l\"><span class=\"g\"> </span>"
                        "<span class=\"a f11\">Mary J</span>"),
              std::string::npos);
    EXPECT_NE(html.find("<div class=\"wall\">"), std::string::npos);
    EXPECT_NE(html.find("<h1>Test Board</h1>"), std::string::npos);
    EXPECT_NE(html.find("<title>Test Board - Graffiti Wall</title>"), std::string::npos);
    EXPECT_NE(html.find("<p class=\"sub\">Graffiti Wall</p>"), std::string::npos);
    EXPECT_NE(html.find("Updated 02-15-2026 10:05:00"), std::string::npos);
}

TEST(WebPage, BackdropsDecideTheBackgroundAndWhetherNamesShow) {
    // The background is the PC colour number expected in the cells behind the text. Backdrops 1
    // and 2 hide the names, 4 and 5 show them.
    const struct {
        int backdrop;
        int background;
        bool names;
    } cases[] = {{1, 7, false}, {2, 6, false}, {4, 7, true}, {5, 6, true}};
    for (const auto& c : cases) {
        WebWall wall(c.backdrop);
        wall.Quotes(SmallWall());
        Write(wall);
        const std::string html = wall.Out("index.html");
        // On the door's screen the lines stand on the backdrop's background ...
        const auto screen = test::ScreenCells(html);
        // ScreenCells returns an empty list when the page has no screen block, so this must stop
        // the test before row 2 is indexed.
        ASSERT_EQ(screen.size(), 25u) << c.backdrop;
        // Columns count from 1 and the vectors from 0: twelve characters start at column 50 - 6 =
        // 44, which is index 43.
        const int column = 50 - 12 / 2;  // "Out of range", the newest line, on row 2
        EXPECT_EQ(screen[1][column - 1].character, U'O') << c.backdrop;
        EXPECT_EQ(screen[1][column - 1].background, c.background) << c.backdrop;
        std::u32string name;
        // A name starts at column 2, so the four characters of "Jo S" would fill columns 2 to 5.
        // On a backdrop without names these cells must hold something else.
        for (int col = 2; col <= 5; ++col) name += screen[1][col - 1].character;
        EXPECT_EQ(name == U"Jo S", c.names) << c.backdrop;
        // ... and in the list below in the door's columns, on the list's own background.
        EXPECT_NE(html.find("<div class=\"wall\">"), std::string::npos) << c.backdrop;
        const auto rows = Rows(html);
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows[0].text, DoorRow(c.names ? "Jo S" : "", "Out of range")) << c.backdrop;
    }
}

TEST(WebPage, TheTextCoversANameTooLongForItsRowAsOnTheDoorsScreen) {
    WebWall wall(3);
    const std::string text(60, 'x');  // columns 20 to 79
    wall.Quotes({Quote(text, 14, "Bartholomew-Fitzgerald-Smythe Jones")});
    Write(wall);
    const auto rows = Rows(wall.Out("index.html"));
    ASSERT_EQ(rows.size(), 1u);
    // Column 1 is blank and the text starts at 50 - 30 = 20, which leaves columns 2 to 19 for the
    // name: 18 characters, "Bartholomew-Fitzge".
    EXPECT_EQ(rows[0].text, " Bartholomew-Fitzge" + text);
    // One blank, 18 characters of the name and 60 of the text make 79. Column 80 is blank, and
    // Rows strips trailing blanks.
    EXPECT_EQ(rows[0].text.size(), 80u - 1);
}

TEST(WebPage, TopTwitsFollowTheWallOnTheFirstPageInTheDoorsColoursWithoutPlaceholders) {
    WebWall wall(3);
    wall.Quotes(SmallWall());
    wall.Twits({{"Bad Boy", 5}, {"Rude <Kid>", 3}, {"No One Yet", 0}, {"No One Yet", 0}});
    // Two lines a page split the five lines of the wall, so that there is a second page on which
    // the list must not appear.
    Write(wall, Paged(2));
    const std::string html = wall.Out("index.html");
    const auto at = html.find("<section class=\"twits\">");
    ASSERT_NE(at, std::string::npos);
    // If the wall were not found, find would give npos, which is greater than any position, and
    // the check would fail as it should.
    EXPECT_LT(html.find("<div class=\"wall"), at);
    EXPECT_NE(html.find("<span class=\"f15 b1\"> Muralixs Top 15 Twitted Users </span>"),
              std::string::npos);
    // The colours alternate by row: 15 and 12 for the first, 10 and 9 for the second. The table
    // closing right after the second row shows that the placeholders got no row.
    EXPECT_NE(
        html.find("<table>\n"
                  "<tr><td class=\"f15\">Bad Boy</td><td class=\"n f12\">5</td></tr>\n"
                  "<tr><td class=\"f10\">Rude &lt;Kid&gt;</td><td class=\"n f9\">3</td></tr>\n"
                  "</table>\n</section>"),
        std::string::npos);
    EXPECT_EQ(html.find("No One Yet"), std::string::npos);
    EXPECT_EQ(wall.Out("page-2.html").find("twits"), std::string::npos);
    // A list of placeholders only: the heading and one line saying so.
    wall.Twits({{"No One Yet", 0}, {"No One Yet", 0}});
    Write(wall);
    const std::string none = wall.Out("index.html");
    EXPECT_EQ(none.find("No One Yet"), std::string::npos);
    EXPECT_EQ(none.find("<table>"), std::string::npos);
    EXPECT_NE(none.find("<p class=\"none f10\">Nobody has been twitted.</p>"), std::string::npos);
    // Without the file, no list.
    std::filesystem::remove(wall.dir / "MURALIX.TTT");
    Write(wall);
    EXPECT_EQ(wall.Out("index.html").find("Twitted"), std::string::npos);
}

// The names of every tag in the document.
std::set<std::string> TagNames(const std::string& html) {
    // A closing tag keeps its slash and the doctype its exclamation mark, so "/p" and "!DOCTYPE"
    // are names of their own. Escaped text has no "<" left and adds nothing to the set.
    std::set<std::string> names;
    static const std::regex tag("<(/?[!A-Za-z][A-Za-z0-9]*)");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), tag);
         it != std::sregex_iterator(); ++it) {
        names.insert((*it)[1]);
    }
    return names;
}

TEST(WebPage, HostileRecordsAddNoMarkupAndEveryByteBecomesItsCharacter) {
    WebWall wall(3, "Evil <b>BBS</b> & \"Co\"");
    // 60 bytes in all, so the box starts at column 50 - 30 = 20.
    const std::string box = std::string("\xDA") + std::string(58, '\xC4') + "\xBF";
    wall.Quotes({
        Quote(box, 11, "Box Drawer"),
        Quote("caf\x82 \xFF end \x1b[31m red \x07 bell \x7f", 12, "Ctl Bytes"),
        Quote("<script>alert('x')</script>", 9, "<img src=x onerror=alert(1)>"),
        Quote("<a href=\"http://evil\">click</a> & <style>*{}</style>", 10, "Jo \"Q\" Smith", 'N',
              "\"><iframe src=//evil>"),
    });
    Write(wall);
    const std::string html = wall.Out("index.html");
    // Neither table nor section is listed: they come with the top twits, and this wall has no such
    // file. A script, img, style or iframe tag from a record would be reported by name.
    const std::set<std::string> allowed = {
        "!DOCTYPE", "html",   "/html",   "head",   "/head",   "meta",    "title",    "/title",
        "link",     "body",   "/body",   "header", "/header", "h1",      "/h1",      "p",
        "/p",       "main",   "/main",   "div",    "/div",    "article", "/article", "span",
        "/span",    "footer", "/footer", "a",      "/a"};
    for (const auto& name : TagNames(html)) EXPECT_TRUE(allowed.count(name)) << name;
    // The only links are the page's own.
    static const std::regex link("<a [^>]*>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), link);
         it != std::sregex_iterator(); ++it) {
        // The whole wall fits on one page, so there are no links to newer or older pages.
        EXPECT_EQ(it->str(), "<a href=\"wall.json\">");
    }
    // The loop variable is unsigned because the bytes of UTF-8 sequences are above 127 and would
    // be negative in a signed char, failing the test for 32.
    for (unsigned char c : html) EXPECT_TRUE(c >= 32 || c == '\n') << int(c);
    const auto rows = Rows(html);
    ASSERT_EQ(rows.size(), 4u);
    // The last record written is the newest and comes first. The quote mark is the first letter of
    // the second word, so the short name is Jo and that mark.
    EXPECT_EQ(rows[0].text,
              DoorRow("Jo \"", "<a href=\"http://evil\">click</a> & <style>*{}</style>"));
    EXPECT_EQ(rows[1].text, DoorRow("<img s", "<script>alert('x')</script>"));
    // CP437 to Unicode: é, a no-break space for 0xFF, the PC glyphs of ESC, BEL and DEL.
    EXPECT_NE(rows[2].text.find("caf\u00e9 \u00a0 end \u2190[31m red \u2022 bell \u2302"),
              std::string::npos);
    std::string drawn = "\u250c";
    for (int i = 0; i < 58; ++i) drawn += "\u2500";
    drawn += "\u2510";
    // Built by hand because DoorRow centres by bytes, and the 60 drawn characters take 180 bytes
    // in UTF-8. The blank and "Box D" fill columns 1 to 6, and 13 blanks lead up to column 20.
    EXPECT_EQ(rows[3].text, " Box D" + std::string(13, ' ') + drawn);
    EXPECT_NE(html.find("<h1>Evil &lt;b&gt;BBS&lt;/b&gt; &amp; &quot;Co&quot;</h1>"),
              std::string::npos);
    EXPECT_NE(html.find("Jo &quot; \u00b7 &quot;&gt;&lt;iframe src=//evil&gt; \u00b7"),
              std::string::npos);

    const std::string json = wall.Out("wall.json");
    EXPECT_EQ(json.find('<'), std::string::npos);
    EXPECT_EQ(json.find('>'), std::string::npos);
    for (unsigned char c : json) EXPECT_TRUE(c >= 32 || c == '\n') << int(c);
    // Unlike the pages, wall.json carries the poster's full name and not the short one.
    EXPECT_NE(
        json.find("{\"text\": \"\\u003ca href=\\\"http://evil\\\"\\u003eclick\\u003c/a\\u003e "
                  "\\u0026 \\u003cstyle\\u003e*{}\\u003c/style\\u003e\", \"colour\": 10, "
                  "\"posted_by\": \"Jo \\\"Q\\\" Smith\", \"posted_at\": "
                  "\"\\\"\\u003e\\u003ciframe src=//evil\\u003e\", \"author_twitted\": \"N\", "
                  "\"posted_on\": \"02-14-2026\", \"continuation\": \"N\"}"),
        std::string::npos);
    EXPECT_NE(json.find("\"text\": \"caf\u00e9 \u00a0 end \u2190[31m red \u2022 bell \u2302\""),
              std::string::npos);
    EXPECT_NE(json.find("\"text\": \"" + drawn + "\""), std::string::npos);
}

TEST(WebPage, AnEmptyOrMissingWallIsAnEmptyPageAndNothingIsCreated) {
    // The first round has no MURALIX.DAT, the second has one of zero bytes. Both must still give
    // one page.
    for (const bool missing : {true, false}) {
        WebWall wall(3);
        if (!missing) wall.dir.Write("MURALIX.DAT", "");
        const Summary summary = Write(wall);
        EXPECT_EQ(summary.lines, 0u);
        EXPECT_EQ(summary.pages, 1u);
        EXPECT_NE(wall.Out("index.html").find("The wall is empty."), std::string::npos);
        EXPECT_TRUE(Rows(wall.Out("index.html")).empty());
        EXPECT_NE(wall.Out("wall.json").find("\"lines\": [\n]"), std::string::npos);
        // The run must neither create the missing file nor remove the empty one.
        EXPECT_EQ(wall.dir.Exists("MURALIX.DAT"), !missing);
        EXPECT_FALSE(wall.dir.Exists("MURALIX.TTT"));
    }
}

// The texts in page order, without names or columns. They are left escaped, which makes no
// difference to the plain words used here.
std::vector<std::string> Texts(const std::string& html) {
    std::vector<std::string> out;
    static const std::regex text("class=\"q f[0-9]+\">([^<]*)<");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), text);
         it != std::sregex_iterator(); ++it) {
        out.push_back((*it)[1]);
    }
    return out;
}

TEST(WebPage, PagesHoldAboutNLinesAndKeepAPostTogether) {
    WebWall wall(3);
    std::vector<QuoteRecord> quotes;
    for (const char* t : {"l1", "l2", "l3"}) quotes.push_back(Quote(t, 10));
    for (const auto& q : Post({"p1", "p2", "p3"}, 13, "Poet Laureate")) quotes.push_back(q);
    for (const char* t : {"n1", "n2"}) quotes.push_back(Quote(t, 10));
    wall.Quotes(quotes);  // newest first: n2 n1 p1 p2 p3 l3 l2 l1
    // Only the first name has the form of a numbered page, so a run may remove that one and must
    // leave the other.
    wall.dir.Write("out/page-9.html", "stale");
    wall.dir.Write("out/page-x.html", "not ours");
    // n2 and n1 leave page 1 one line short of three, so the post still goes there and takes it to
    // five lines rather than being split. l3, l2 and l1 make up page 2.
    const Summary summary = Write(wall, Paged(3));
    EXPECT_EQ(summary.pages, 2u);
    EXPECT_EQ(Texts(wall.Out("index.html")),
              (std::vector<std::string>{"n2", "n1", "p1", "p2", "p3"}));
    EXPECT_EQ(Texts(wall.Out("page-2.html")), (std::vector<std::string>{"l3", "l2", "l1"}));
    EXPECT_FALSE(wall.dir.Exists("out/page-3.html"));  // l1 filled page 2 exactly
    // Links: older from the first page, newer and older between, newer from the last.
    const std::string first = wall.Out("index.html"), second = wall.Out("page-2.html");
    EXPECT_NE(first.find("<a rel=\"next\" href=\"page-2.html\">"), std::string::npos);
    EXPECT_EQ(first.find("rel=\"prev\""), std::string::npos);
    EXPECT_NE(second.find("<a rel=\"prev\" href=\"index.html\">"), std::string::npos);
    EXPECT_EQ(second.find("rel=\"next\""), std::string::npos);
    // wall.json holds the lines of every page, newest first.
    const std::string json = wall.Out("wall.json");
    EXPECT_LT(json.find("\"n2\""), json.find("\"l1\""));
    // An earlier run's page-9 is gone; files that are not pages stay.
    EXPECT_FALSE(wall.dir.Exists("out/page-9.html"));
    EXPECT_EQ(wall.Out("page-x.html"), "not ours");
}

TEST(WebPage, SummaryCountsPagesForEachPageSize) {
    WebWall wall(3);
    std::vector<QuoteRecord> quotes;
    for (int i = 0; i < 7; ++i) quotes.push_back(Quote("line " + std::to_string(i), 10));
    wall.Quotes(quotes);
    // Seven posts of one line: three a page gives 3 + 3 + 1, and seven a page gives one full page
    // with no empty one after it.
    const struct {
        Options options;
        std::size_t pages, lines;
    } cases[] = {
        {Paged(200), 1, 7},  {Paged(1), 7, 7}, {Paged(3), 3, 7},
        {Paged(2, 2), 2, 4}, {All(), 1, 7},    {Paged(7), 1, 7},
    };
    for (const auto& c : cases) {
        const Summary summary = Write(wall, c.options);
        EXPECT_EQ(summary.pages, c.pages) << c.options.lines_per_page;
        EXPECT_EQ(summary.lines, c.lines) << c.options.lines_per_page;
        // Counts the whole file, even where the page limit lets only four lines through.
        EXPECT_EQ(summary.wall_lines, 7u);
        // The cases share one output directory, so this also checks the clearing up: Paged(1)
        // leaves seven pages, and Paged(3) after it must remove the fourth.
        EXPECT_EQ(wall.dir.Exists("out/" + PageFileName(c.pages + 1)), false);
        EXPECT_TRUE(wall.dir.Exists("out/" + PageFileName(c.pages)));
    }
}

TEST(WebPage, AFailedRunLeavesThePreviousFilesAndNoStagingFiles) {
    WebWall wall(3);
    wall.Quotes(SmallWall());
    Write(wall);
    const std::string before = wall.Out("index.html");
    // The wall cannot be read: a directory stands in its place.
    std::filesystem::remove(wall.dir / "MURALIX.DAT");
    // Removing the file alone would not do, since a missing wall counts as an empty one and the
    // run would succeed.
    std::filesystem::create_directory(wall.dir / "MURALIX.DAT");
    EXPECT_THROW(Write(wall), FileError);
    // The configuration is missing.
    std::filesystem::remove(wall.dir / "MURALIX.CFG");
    // The directory still stands in place of the wall, so a ConfigError here also shows that the
    // configuration is read first.
    EXPECT_THROW(Write(wall), ConfigError);
    EXPECT_EQ(wall.Out("index.html"), before);
    for (const auto& entry : std::filesystem::directory_iterator(wall.out)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos);
    }
}

TEST(WebPage, AMissingOutputDirectoryIsMadeWithTheUmasksModeButNotItsParents) {
    WebWall wall(3);
    wall.Quotes(SmallWall());
    Options options;
    options.out_dir = wall.dir / "site";
    // The umask belongs to the whole process, so the old one is put back right after the call.
    // EXPECT_NO_THROW catches an exception that would otherwise skip that step.
    const mode_t saved = ::umask(027);
    Summary summary;
    EXPECT_NO_THROW(summary = WriteSite(wall.dir.path(), options, kClock));
    ::umask(saved);
    EXPECT_EQ(summary.lines, 5u);
    struct stat st {};
    ASSERT_EQ(::stat(options.out_dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask drops the file type and keeps the permission, set-id and sticky bits. A mode of
    // 0777 under umask 027 leaves 0750.
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_TRUE(wall.dir.Exists("site/index.html"));
    // Written again into the directory it made, and into one given with a trailing slash.
    EXPECT_NO_THROW(WriteSite(wall.dir.path(), options, kClock));
    options.out_dir = wall.dir / "slash/";
    EXPECT_NO_THROW(WriteSite(wall.dir.path(), options, kClock));
    EXPECT_TRUE(wall.dir.Exists("slash/wall.atom"));

    // The first directory lacks its parent, and the second path is taken by a regular file.
    const struct {
        std::string out_dir;
        std::string message;
    } failures[] = {
        {wall.dir / "nowhere/site", "cannot create " + (wall.dir / "nowhere/site") +
                                        ": the directory " + (wall.dir / "nowhere") +
                                        " does not exist"},
        {wall.dir / "MURALIX.CFG",
         "cannot create " + (wall.dir / "MURALIX.CFG") + ": Not a directory"},
    };
    for (const auto& f : failures) {
        options.out_dir = f.out_dir;
        try {
            WriteSite(wall.dir.path(), options, kClock);
            // Reached only when WriteSite returns normally. The try block is used instead of
            // EXPECT_THROW because the message is compared too.
            ADD_FAILURE() << "no failure for " << f.out_dir;
        } catch (const FileError& failure) {
            EXPECT_EQ(std::string(failure.what()), f.message);
        }
    }
    EXPECT_FALSE(wall.dir.Exists("nowhere"));
}

}  // namespace
}  // namespace mx::web
