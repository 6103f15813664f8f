// mx-web itself, run in a temporary wall directory: its command line, its one line on
// success or failure, and a run that fails half way leaving the served files alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "tests/support/run_program.hpp"
#include "tests/web/web_wall.hpp"

namespace mx::web {
namespace {

using mx::test::Outcome;

// Runs program in directory; file_limit, when not 0, caps the size of every file the
// run writes, so a write fails part way through a page.
Outcome RunProgram(const std::string& program, const std::string& directory,
                   const std::vector<std::string>& args, std::uint64_t file_limit = 0) {
    // The program path goes first in the command and its arguments follow in the order given, so
    // the vector reads like an argv.
    std::vector<std::string> command = {program};
    command.insert(command.end(), args.begin(), args.end());
    return mx::test::RunProgram({directory, command, "", false, file_limit});
}

// MURALIX_BIN_DIR has to be a string literal, since it is joined to "/mx-web" at compile time. The
// program starts in directory, so a relative argument such as "out" lands inside the temporary
// wall.
Outcome RunWeb(const std::string& directory, const std::vector<std::string>& args,
               std::uint64_t file_limit = 0) {
    return RunProgram(MURALIX_BIN_DIR "/mx-web", directory, args, file_limit);
}

std::vector<QuoteRecord> ManyLines(int n) {
    std::vector<QuoteRecord> quotes;
    for (int i = 0; i < n; ++i) {
        quotes.push_back(test::Quote("A line of the wall, number " + std::to_string(i), 8 + i % 8));
    }
    return quotes;
}

// Five lines at two to a page give pages of 2, 2 and 1, hence the "3 pages" in the message and
// page-3.html as the last page looked for.
TEST(WebProgram, WritesThePagesAndSaysSoInOnePlainLine) {
    test::WebWall wall(3);
    wall.Quotes(ManyLines(5));
    const Outcome run = RunWeb(wall.dir.path(), {"--lines", "2", "out"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "mx-web: 5 of 5 lines on 3 pages in out\n");  // not a terminal
    EXPECT_EQ(run.err, "");
    for (const char* name :
         {"index.html", "page-2.html", "page-3.html", "wall.json", "wall.atom", "style.css"}) {
        EXPECT_TRUE(wall.dir.Exists(std::string("out/") + name)) << name;
    }
    // Nothing in the wall directory is written.
    std::vector<std::string> names;
    // The listing does not descend, so the output directory counts as the single name "out"
    // however many pages it holds.
    for (const auto& e : std::filesystem::directory_iterator(wall.dir.path())) {
        names.push_back(e.path().filename().string());
    }
    // A directory iterator gives names in no set order, so they are sorted before being compared
    // with a fixed list.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"MURALIX.CFG", "MURALIX.DAT", "out"}));
}

TEST(WebProgram, HelpVersionAndBadCommandLines) {
    test::WebWall wall(3);
    Outcome help = RunWeb(wall.dir.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // help begins with this usage line.
    EXPECT_EQ(help.out.rfind("Usage: mx-web [--lines N | --all] [--pages N] OUTDIR\n", 0), 0u);
    Outcome version = RunWeb(wall.dir.path(), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "mx-web " MURALIX_VERSION "\n");
    // Exit status 2, the reason on one line of stderr, and nothing else done.
    const struct {
        // Each case holds the arguments and the middle of the expected message; the loop adds the
        // "mx-web: " prefix and the pointer to --help around it. In the last case "--" has ended
        // the options, so "--help" counts as a second directory and prints no help.
        std::vector<std::string> args;
        std::string why;
    } cases[] = {
        {{}, "the output directory is missing"},
        {{"--lines", "0", "fresh"}, "--lines needs a whole number from 1, not \"0\""},
        {{"--lines=abc", "fresh"}, "--lines needs a whole number from 1, not \"abc\""},
        {{"--pages", "-1", "fresh"}, "--pages needs a whole number from 1, not \"-1\""},
        {{"--pages=", "fresh"}, "--pages needs a whole number from 1, not \"\""},
        {{"fresh", "--lines"}, "--lines needs a value"},
        {{"--all", "--lines", "5", "fresh"}, "--lines and --all exclude each other"},
        {{"--colour", "fresh"}, "unknown option --colour"},
        {{"-x", "fresh"}, "unknown option -x"},
        {{"--all=yes", "fresh"}, "--all takes no value"},
        {{"fresh", "other"}, "one output directory only"},
        {{"--", "fresh", "--help"}, "one output directory only"},
    };
    // The cases share one wall, so a directory left behind by one of them would make the later
    // checks fail too. That is why both "fresh" and the wall's own output directory are looked at
    // after each run.
    for (const auto& c : cases) {
        const Outcome run = RunWeb(wall.dir.path(), c.args);
        EXPECT_EQ(run.status, 2) << c.why;
        EXPECT_EQ(run.err, "mx-web: " + c.why + " (see mx-web --help)\n");
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(wall.dir.Exists("fresh")) << c.why;
        EXPECT_TRUE(std::filesystem::is_empty(wall.out)) << c.why;
    }
    // "--" lets a directory start with a dash.
    const Outcome dashed = RunWeb(wall.dir.path(), {"--", "-site"});
    // This test puts no quotes on the wall, yet the run has to succeed and write an index page.
    EXPECT_EQ(dashed.status, 0) << dashed.err;
    EXPECT_TRUE(wall.dir.Exists("-site/index.html"));
    // The help lists the exit statuses.
    std::string help_text = help.out;
    // The help text may break a sentence across lines. With each newline turned into a space, the
    // phrases below are found wherever the lines happen to wrap.
    std::replace(help_text.begin(), help_text.end(), '\n', ' ');
    for (const char* status : {"Exit status: 0 when the pages are written", "1 when the run failed",
                               "2 for a command line it does not understand"}) {
        EXPECT_NE(help_text.find(status), std::string::npos) << status;
    }
}

// Only the last part of the path is created. "site" has an existing parent and is made;
// "no/such/site" does not, so the run ends with status 1, the status of a failed run, not the 2 of
// a bad command line.
TEST(WebProgram, MakesAMissingOutputDirectoryAndNamesAMissingParent) {
    test::WebWall wall(3);
    wall.Quotes(ManyLines(2));
    const Outcome made = RunWeb(wall.dir.path(), {"site"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(wall.dir.Exists("site/index.html"));
    const Outcome parent = RunWeb(wall.dir.path(), {"no/such/site"});
    EXPECT_EQ(parent.status, 1);
    EXPECT_EQ(parent.err,
              "mx-web: cannot create no/such/site: the directory no/such does not exist\n");
    // The refused run must not leave the first part of the path behind either.
    EXPECT_FALSE(wall.dir.Exists("no"));
}

TEST(WebProgram, AFailingRunKeepsThePreviousPagesAndNamesTheFile) {
    test::WebWall wall(3);
    wall.Quotes(ManyLines(3));
    ASSERT_EQ(RunWeb(wall.dir.path(), {"out"}).status, 0);
    // The contents are read before the failing runs, as they are what the files must still hold
    // afterwards.
    const std::string index = wall.Out("index.html"), json = wall.Out("wall.json");
    wall.Quotes(ManyLines(300));  // pages far larger than the limit below

    // With --all the 300 lines go on one page, so index.html outgrows the limit of 8000 and the
    // write breaks off part way. The old index can survive this only if the new text does not go
    // straight over it.
    const Outcome run = RunWeb(wall.dir.path(), {"--all", "out"}, 8000);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "mx-web: cannot write out/index.html: File too large\n");
    EXPECT_EQ(wall.Out("index.html"), index);
    EXPECT_EQ(wall.Out("wall.json"), json);
    std::vector<std::string> names;
    // The exact list of names shows that the broken run leaves no half-written or temporary file
    // beside the four from the first run.
    for (const auto& e : std::filesystem::directory_iterator(wall.out)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"index.html", "style.css", "wall.atom", "wall.json"}));

    // A second kind of failure: the configuration is gone, so the run stops on its input and not
    // on a write. The pages from the first run must outlast this too.
    std::filesystem::remove(wall.dir / "MURALIX.CFG");
    const Outcome missing = RunWeb(wall.dir.path(), {"out"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "mx-web: ./MURALIX.CFG is missing\n");
    EXPECT_EQ(wall.Out("index.html"), index);
}

// libxml2's command-line tool, where Debian puts it.
constexpr const char* kXmllint = "/usr/bin/xmllint";

// The skip returns from the test at once, so a machine without the tool reports it as skipped, not
// failed.
TEST(WebProgram, TheFeedIsXmlAnXmlParserReadsBackWithHostileRecordsAndStableIds) {
    if (::access(kXmllint, X_OK) != 0) {
        GTEST_SKIP() << "xmllint is not installed (Debian: apt-get install libxml2-utils)";
    }
    test::WebWall wall(3, "Evil <b>BBS</b> & \"Co\" ]]>");
    // Records are stored oldest first and the feed lists the newest first, so entry 1 below is the
    // last record here and entry 4 the first. Between them they carry control bytes, markup, a
    // CDATA end, an entity declaration and text that already looks escaped.
    wall.Quotes({
        test::Quote("plain line, the oldest", 10, "Jo Smith"),
        test::Quote("caf\x82 \x1b[31m \x01\x02\x7f \xff end", 12, "Ctl\x1b Bytes"),
        test::Quote("<script>alert('x')</script> & ]]> <![CDATA[", 9,
                    "<img src=x onerror=alert(1)>", 'N', "\"><!ENTITY x \"boom\">"),
        test::Quote("&amp; &#0; &lt;", 14, "Amp &amp; Co", 'N', "Far BBS", "<01-02-2026>"),
    });
    ASSERT_EQ(RunWeb(wall.dir.path(), {"out"}).status, 0);
    const Outcome lint =
        RunProgram(kXmllint, wall.dir.path(), {"--noout", "--nonet", "out/wall.atom"});
    EXPECT_EQ(lint.status, 0) << lint.err;
    // The parser can print a warning and still exit with 0, so its error output has to be empty as
    // well.
    EXPECT_EQ(lint.err, "");
    // What the parser reads back is the text as the page shows it, not markup.
    auto xpath = [&](const std::string& path) {
        const Outcome run =
            RunProgram(kXmllint, wall.dir.path(), {"--nonet", "--xpath", path, "out/wall.atom"});
        EXPECT_EQ(run.status, 0) << path << ": " << run.err;
        return run.out.substr(0, run.out.find_last_not_of('\n') + 1);
    };
    // The feed declares a default namespace, and a plain name in XPath matches only elements
    // without one; local-name() gets round that. Entries count from 1.
    auto entry = [](int n, const std::string& child) {
        return "string(/*[local-name()='feed']/*[local-name()='entry'][" + std::to_string(n) +
               "]/*[local-name()='" + child + "'])";
    };
    EXPECT_EQ(xpath("count(//*[local-name()='entry'])"), "4");
    EXPECT_EQ(xpath("count(//*[local-name()='script' or local-name()='img'])"), "0");
    // The record itself holds "&amp;", so the feed has to escape its ampersand once more. If it
    // were passed through as it is, the parser would hand back a bare "&".
    EXPECT_EQ(xpath(entry(1, "title")), "&amp; &#0; &lt;");
    EXPECT_EQ(xpath(entry(2, "title")), "<script>alert('x')</script> & ]]> <![CDATA[");
    EXPECT_EQ(xpath("string(//*[local-name()='entry'][2]/*[local-name()='category']/@term)"),
              "\"><!ENTITY x \"boom\">");
    // Bytes come back as their CP437 characters: 0x82 as e acute, 0x1b as a left arrow, 0x01 and
    // 0x02 as the two faces, 0x7f as the house and 0xff as a no-break space. Raw control
    // characters such as 0x01 would not be allowed in XML 1.0.
    EXPECT_EQ(xpath(entry(3, "title")), "caf\u00e9 \u2190[31m \u263a\u263b\u2302 \u00a0 end");
    EXPECT_EQ(xpath("string(/*[local-name()='feed']/*[local-name()='title'])"),
              "Evil <b>BBS</b> & \"Co\" ]]> - Graffiti Wall");
    // A second run over the same wall gives every entry the same id.
    const std::string ids = xpath("//*[local-name()='entry']/*[local-name()='id']/text()");
    // The rest of an id is hex digits and dashes, so colons count the prefixes: two in each of
    // four ids make 8. Without this, two empty results would pass as equal below.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), ':'), 4 * 2);  // "urn:uuid:" each
    ASSERT_EQ(RunWeb(wall.dir.path(), {"out"}).status, 0);
    EXPECT_EQ(xpath("//*[local-name()='entry']/*[local-name()='id']/text()"), ids);
}

}  // namespace
}  // namespace mx::web
