/*
 * Builds the wall's HTML pages from records held newest first. GroupPosts cuts the lines into
 * posts and SplitPages gathers posts into pages; both give index ranges, not copies, so WritePage
 * needs the same lines and posts they were computed from. For each line RowOf turns the door's
 * columns into counts of blanks, and WriteRow writes them as spans with the stylesheet's classes.
 * Page 1 also carries the screen and the top twits.
 */
#include "web/wall_page.hpp"

#include <algorithm>
#include <limits>

#include "common/text.hpp"
#include "web/escape.hpp"
#include "web/style.hpp"
#include "web/wall_screen.hpp"

namespace mx::web {

namespace {

constexpr std::string_view kTwitsTitle = " Muralixs Top 15 Twitted Users ";
// The door's top-twits colours: the first row white and light red, the others light
// green and light blue; the title white on blue.
constexpr int kFirstTwitName = 15, kFirstTwitCount = 12, kTwitName = 10, kTwitCount = 9;
constexpr int kTitleColour = 15, kTitleBackground = 1;

// The class of a PC colour: "f14" for the foreground, "b7" for the background.
std::string ColourClass(char kind, int colour) {
    // The number must match a class that StyleSheet generates, which it does for 0 to 15.
    std::string name(1, kind);
    name += std::to_string(colour);
    return name;
}
std::string Colour(int foreground) {
    return ColourClass('f', foreground);
}
std::string Background(int background) {
    return ColourClass('b', background);
}

std::string Blanks(std::size_t n) {
    return std::string(n, ' ');
}

// The blanks get spans of their own, so the stylesheet can hide them on a narrow screen without
// touching the name or the text.
void WriteRow(std::string& html, const Row& row) {
    html += "<div class=\"l\">";
    if (row.lead > 0) html += "<span class=\"g\">" + Blanks(row.lead) + "</span>";
    if (!row.author.empty()) {
        html += "<span class=\"a " + Colour(row.author_colour) + "\">";
        AppendHtml(html, row.author);
        html += "</span>";
        if (row.gap > 0) html += "<span class=\"g\">" + Blanks(row.gap) + "</span>";
    }
    html += "<span class=\"q " + Colour(row.colour);
    // The list already stands on black, so a background class is written only for the colours that
    // need light grey.
    if (const int background = ReadableBackground(row.colour); background != kListBackground) {
        html += ' ';
        html += Background(background);
    }
    html += "\">";
    AppendHtml(html, row.text);
    html += "</span></div>\n";
}

// Who wrote a post, where and when, under its lines.
void WriteByline(std::string& html, const QuoteRecord& first) {
    html += "<div class=\"m\">";
    AppendHtml(html, ShortAuthor(first.posted_by));
    html += " \u00b7 ";
    AppendHtml(html, TrimRight(first.posted_at));
    html += " \u00b7 ";
    AppendHtml(html, TrimRight(first.posted_on));
    html += "</div>\n";
}

// The policy in the head allows styles from the page's own site and nothing else, so inline
// styles, scripts or images added to the page would not load.
void WriteHead(std::string& html, const Site& site, std::size_t number) {
    html +=
        "<!DOCTYPE html>\n"
        "<html lang=\"en\">\n"
        "<head>\n"
        "<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "style-src 'self'; base-uri 'none'; form-action 'none'\">\n"
        "<title>";
    AppendHtml(html, site.bbs_name);
    html += " - Graffiti Wall";
    if (number > 1) html += " - page " + std::to_string(number);
    html +=
        "</title>\n"
        "<link rel=\"stylesheet\" href=\"style.css\">\n"
        "<link rel=\"alternate\" type=\"application/atom+xml\" href=\"wall.atom\" "
        "title=\"Newest posts\">\n"
        "</head>\n"
        "<body>\n"
        "<header>\n<h1>";
    AppendHtml(html, site.bbs_name);
    html += "</h1>\n<p class=\"sub\">Graffiti Wall";
    if (site.pages > 1) {
        html += " \u00b7 page " + std::to_string(number) + " of " + std::to_string(site.pages);
    }
    html += "</p>\n</header>\n<main>\n";
}

// Page 1 is the newest, so "Newer" leads to the lower number. The dot is written only when both
// links are there.
void WriteNavigation(std::string& html, const Site& site, std::size_t number) {
    if (site.pages <= 1) return;
    html += "<nav class=\"pages\">";
    if (number > 1) {
        html += "<a rel=\"prev\" href=\"" + PageFileName(number - 1) + "\">\u00ab Newer</a>";
    }
    if (number > 1 && number < site.pages) html += " \u00b7 ";
    if (number < site.pages) {
        html += "<a rel=\"next\" href=\"" + PageFileName(number + 1) + "\">Older \u00bb</a>";
    }
    html += "</nav>\n";
}

void WriteTopTwits(std::string& html, const Site& site) {
    if (!site.twits.present) return;
    html += "<section class=\"twits\">\n<h2><span class=\"" + Colour(kTitleColour) + " " +
            Background(kTitleBackground) + "\">";
    AppendHtml(html, kTwitsTitle);
    html += "</span></h2>\n";
    // Stays true until a row is really written. It opens the table, picks the colours of the top
    // row, and at the end tells whether to close a table or say that nobody is listed.
    bool first = true;
    for (const auto& twit : site.twits.rows) {
        // The nightly run fills the rows nobody has taken with placeholders of no twits.
        if (twit.twits < 1) continue;
        if (first) html += "<table>\n";
        html += "<tr><td class=\"" + Colour(first ? kFirstTwitName : kTwitName) + "\">";
        AppendHtml(html, TrimRight(twit.name));
        html += "</td><td class=\"n " + Colour(first ? kFirstTwitCount : kTwitCount) + "\">" +
                BareNumber(twit.twits) + "</td></tr>\n";
        first = false;
    }
    html += first ? "<p class=\"none " + Colour(kTwitName) + "\">Nobody has been twitted.</p>\n"
                  : "</table>\n";
    html += "</section>\n";
}

}  // namespace

// Each line lands in exactly one post, in order. With S for a starting line and C for a
// continuation, S C C C S gives posts of 3, 1 and 1 lines: the third C is over the limit and
// stands alone.
std::vector<Span> GroupPosts(std::span<const QuoteRecord> newest) {
    std::vector<Span> posts;
    std::size_t i = 0;
    while (i < newest.size()) {
        Span post{i, 1};
        while (post.end() < newest.size() && post.size < kMostLinesOfAPost &&
               !StartsPost(newest[post.end()])) {
            ++post.size;
        }
        posts.push_back(post);
        i = post.end();
    }
    return posts;
}

// With 5 lines per page, posts of 3, 3 and 2 lines give a page of 6 lines and a page of 2, since a
// post is never split.
std::vector<Page> SplitPages(const std::vector<Span>& posts, std::size_t lines_per_page) {
    std::vector<Page> pages;
    Page page;
    for (std::size_t p = 0; p < posts.size(); ++p) {
        if (page.posts.size == 0) page = Page{{p, 0}, {posts[p].first, 0}};
        ++page.posts.size;
        page.lines.size += posts[p].size;
        if (lines_per_page != 0 && page.lines.size >= lines_per_page) {
            pages.push_back(page);
            page = Page{};
        }
    }
    // Keeps the last, unfilled page. When the posts ended just as a page closed, nothing is added,
    // but no posts at all still give one page.
    if (page.posts.size > 0 || pages.empty()) pages.push_back(page);
    return pages;
}

// A page closes at latest with two lines more than asked, so 50 lines and 10 pages need 52 * 10 =
// 520 records. A zero for either means no limit.
std::size_t LinesToRead(std::size_t lines_per_page, std::size_t max_pages) {
    if (lines_per_page == 0 || max_pages == 0) return std::numeric_limits<std::size_t>::max();
    const std::size_t per_page = lines_per_page + kMostLinesOfAPost - 1;
    // Dividing first tests the product without overflowing it.
    if (per_page > std::numeric_limits<std::size_t>::max() / max_pages) {
        return std::numeric_limits<std::size_t>::max();
    }
    return per_page * max_pages;
}

// Columns count from 1, so a lead is the column less 1. With the name at column 3 and the text at
// 10, a name of 5 letters gives lead 2 and gap 2; one of 9 is cut to 7 with gap 0.
Row RowOf(const QuoteRecord& quote, const Backdrop& backdrop) {
    const WallRow laid = LayOutRow(quote, backdrop);
    Row row;
    row.text = laid.text.text;
    row.colour = laid.text.colour;
    const auto column = static_cast<std::size_t>(laid.text.column);
    std::size_t author_column = 0;
    if (laid.author) {
        author_column = static_cast<std::size_t>(laid.author->column);
        row.author = laid.author->text;
        row.author_colour = laid.author->colour;
        // Zero when the text starts at or before the name, which then vanishes. This also keeps
        // the gap's unsigned subtraction below from wrapping.
        const std::size_t room = column > author_column ? column - author_column : 0;
        if (row.author.size() > room) row.author.resize(room);
    }
    if (row.author.empty()) {
        row.lead = column - 1;
    } else {
        row.lead = author_column - 1;
        row.gap = column - author_column - row.author.size();
    }
    return row;
}

std::string PageFileName(std::size_t number) {
    return number <= 1 ? "index.html" : "page-" + std::to_string(number) + ".html";
}

// The backdrop pointer must be set whenever the page has lines, as each row is laid out against
// it.
void WritePage(Output& out, const Site& site, std::size_t number, const Page& page,
               std::span<const QuoteRecord> newest, std::span<const Span> posts) {
    std::string html;
    WriteHead(html, site, number);
    if (number == 1) AppendScreen(html, site.screen);
    html += "<div class=\"wall\">\n";
    if (page.lines.size == 0) html += "<p class=\"empty\">The wall is empty.</p>\n";
    constexpr std::size_t kFlushAt = 1 << 16;
    for (std::size_t p = page.posts.first; p < page.posts.end(); ++p) {
        const Span& post = posts[p];
        html += "<article class=\"post\">\n";
        for (std::size_t i = post.first; i < post.end(); ++i) {
            WriteRow(html, RowOf(newest[i], *site.backdrop));
        }
        WriteByline(html, newest[post.first]);
        html += "</article>\n";
        // Tested after a whole post, so the string can pass 65536 bytes by part of one post before
        // it is written out and reused.
        if (html.size() >= kFlushAt) {
            out.Write(html);
            html.clear();
        }
    }
    html += "</div>\n";
    WriteNavigation(html, site, number);
    if (number == 1) WriteTopTwits(html, site);
    html += "</main>\n<footer>Updated ";
    html += site.updated;
    html += " \u00b7 <a href=\"wall.json\">wall.json</a></footer>\n</body>\n</html>\n";
    out.Write(html);
}

}  // namespace mx::web
