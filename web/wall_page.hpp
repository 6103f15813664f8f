// The wall as the board's web page shows it: the newest lines grouped into posts, the
// posts into pages of about N lines, each line laid out in the 80 columns the door
// draws it in, and the HTML of a page.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.hpp"
#include "common/records.hpp"
#include "common/wall_view.hpp"
#include "web/cell_screen.hpp"
#include "web/output.hpp"

namespace mx::web {

// The most lines one post has; a longer run of continuation lines is split after it.
inline constexpr std::size_t kMostLinesOfAPost = 3;

// Lines [first, first + size) of the newest-first list.
struct Span {
    std::size_t first = 0;
    std::size_t size = 0;
    std::size_t end() const { return first + size; }
};

// Posts of newest-first lines: a post is a line and the continuation lines after it
// (its lines 2 and 3). A continuation line with no first line before it starts a post
// of its own.
std::vector<Span> GroupPosts(std::span<const QuoteRecord> newest);

// A page: its posts (indexes into the posts) and its lines.
struct Page {
    Span posts;
    Span lines;
};
// Pages of whole posts, each closed once it holds at least lines_per_page lines, so a
// page holds up to two lines more. lines_per_page 0 puts every post on one page. An
// empty wall is one empty page.
std::vector<Page> SplitPages(const std::vector<Span>& posts, std::size_t lines_per_page);

// The records a run must read to fill up to max_pages pages of lines_per_page lines.
std::size_t LinesToRead(std::size_t lines_per_page, std::size_t max_pages);

// One line of the wall in the door's columns (LayOutRow), CP437 as stored, as one line
// of text: blanks, the author's short name, blanks, the text. Where the text would cover
// the name, the name is cut as the door's later drawing of the text covers it.
struct Row {
    std::size_t lead = 0;  // blanks before the name (or before the text without one)
    std::string author;    // empty when none is shown
    int author_colour = kAuthorColour;
    std::size_t gap = 0;  // blanks between the name and the text
    std::string text;     // trailing blanks removed
    int colour = 7;       // as drawn
};
Row RowOf(const QuoteRecord& quote, const Backdrop& backdrop);

// "index.html" for page 1, "page-N.html" for the others.
std::string PageFileName(std::size_t number);

// The top twits as "MURALIX.TTT" lists them, in file order.
struct TopTwits {
    bool present = false;  // the file exists
    std::vector<TopTwitRecord> rows;
};

// What every page shows besides its lines.
struct Site {
    std::string bbs_name;  // CP437, trailing blanks removed
    const Backdrop* backdrop = nullptr;
    std::string updated;  // "mm-dd-yyyy hh:mm:ss"
    DateTime updated_at;  // the same
    std::size_t pages = 1;
    TopTwits twits;     // shown on the first page
    CellScreen screen;  // the door's first wall page, atop the first page
};

// The whole HTML document of page number (from 1), which shows the page's posts of all
// the lines read (newest first).
void WritePage(Output& out, const Site& site, std::size_t number, const Page& page,
               std::span<const QuoteRecord> newest, std::span<const Span> posts);

}  // namespace mx::web
