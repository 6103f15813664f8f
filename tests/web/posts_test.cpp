// Grouping lines into posts and posts into pages, and the escaping of single
// characters.
#include <gtest/gtest.h>

#include "tests/web/web_wall.hpp"
#include "web/escape.hpp"
#include "web/wall_page.hpp"

namespace mx::web {
namespace {

// Newest-first lines from their continuation flags: "NYYN" and so on.
std::vector<QuoteRecord> Lines(std::string_view flags) {
    std::vector<QuoteRecord> lines;
    for (char f : flags) lines.push_back(test::Quote("x", 10, "Jo Smith", f));
    return lines;
}

std::vector<std::size_t> Sizes(const std::vector<Span>& posts) {
    std::vector<std::size_t> out;
    for (const auto& p : posts) out.push_back(p.size);
    return out;
}

TEST(GroupPosts, APostIsAFirstLineAndTheContinuationLinesAfterIt) {
    const struct {
        std::string_view flags;
        std::vector<std::size_t> sizes;
    } cases[] = {
        {"", {}},
        {"NNN", {1, 1, 1}},
        {"NYYNYN", {3, 2, 1}},
        {"YYN", {2, 1}},        // lines 2 and 3 of a post whose first line is gone
        {"NYYYYN", {3, 2, 1}},  // never more than three lines in one post
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sizes(GroupPosts(Lines(c.flags))), c.sizes) << c.flags;
    }
}

TEST(SplitPages, PagesCloseOnceFullAndNeverSplitAPost) {
    const auto posts = GroupPosts(Lines("NNYYNNYNN"));  // sizes 1 3 1 2 1 1
    const struct {
        std::size_t per_page;
        std::vector<std::size_t> lines;
    } cases[] = {{0, {9}}, {1, {1, 3, 1, 2, 1, 1}}, {2, {4, 3, 2}}, {4, {4, 4, 1}}, {9, {9}},
                 {50, {9}}};
    for (const auto& c : cases) {
        std::vector<std::size_t> lines;
        std::size_t next = 0;
        for (const Page& page : SplitPages(posts, c.per_page)) {
            EXPECT_EQ(page.lines.first, next);
            next = page.lines.end();
            lines.push_back(page.lines.size);
        }
        EXPECT_EQ(lines, c.lines) << c.per_page;
    }
    const auto empty = SplitPages({}, 200);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].lines.size, 0u);
}

TEST(LinesToRead, EnoughForEveryPageToEndItsLastPost) {
    EXPECT_EQ(LinesToRead(200, 1), 202u);
    EXPECT_EQ(LinesToRead(3, 4), 20u);
    EXPECT_EQ(LinesToRead(200, 0), std::numeric_limits<std::size_t>::max());
    EXPECT_EQ(LinesToRead(0, 5), std::numeric_limits<std::size_t>::max());
}

TEST(Escape, CharactersThatMeanSomethingAreEscaped) {
    EXPECT_EQ(Html("<a href=\"x\" title='y'>&amp;</a>"),
              "&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;amp;&lt;/a&gt;");
    EXPECT_EQ(Json("a\"b\\c</script>&"), "\"a\\\"b\\\\c\\u003c/script\\u003e\\u0026\"");
    // Control bytes are their PC glyphs, never control characters.
    EXPECT_EQ(Html(std::string("\x00\x01\x0A\x0D\x1B", 5)), " \u263a\u25d9\u266a\u2190");
    EXPECT_EQ(Json("\t"), "\"\u25cb\"");
    for (int b = 0; b < 256; ++b) {
        const std::string_view utf8 = Utf8Of(static_cast<unsigned char>(b));
        ASSERT_FALSE(utf8.empty());
        EXPECT_TRUE(static_cast<unsigned char>(utf8[0]) >= 32 && utf8[0] != 127) << b;
    }
}

}  // namespace
}  // namespace mx::web
