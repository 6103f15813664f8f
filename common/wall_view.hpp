// How a line of the wall is shown, the same wherever it is shown (the door's screen, the
// board's web page): the screen files and the bytes the door sends of each, the backdrop
// a configuration names and its background, where a quote row and the author's short
// name stand, the colour a stored number is drawn in, and the wall's menu.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/records.hpp"

namespace mx {

// The bytes of a screen file the door sends ("0.SCN" the title, "1.SCN" to "5.SCN" the
// backdrops); 0 for a name that is none of them.
std::size_t ScreenBlockSize(std::string_view screen_file);

struct Backdrop {
    int number;             // 1 to 5
    std::string_view file;  // "1.SCN" .. "5.SCN"
    int background;         // the PC background the wall's lines are drawn on
    bool shows_names;       // the author's short name beside the first line of a post
};

// The backdrop the configuration's number names; a number outside 1 to 5 is taken as 1.
const Backdrop& BackdropFor(int backdrop_number);

// The author shown beside a post: the first word, the blank and the next letter; a
// name of one word whole. Trailing blanks are removed first.
std::string ShortAuthor(std::string_view posted_by);

// A stored colour as it may be drawn: 0 to 15, anything else 7.
int ShownColour(int colour);

// A page of the wall: quote rows from kFirstQuoteRow, kLinesPerPage of them.
inline constexpr int kFirstQuoteRow = 2;
inline constexpr int kLinesPerPage = 19;
inline constexpr int kCentreColumn = 50;
inline constexpr int kAuthorColumn = 2;
inline constexpr int kAuthorColour = 11;

// True for a post's first line; lines 2 and 3 of a post are continuations.
bool StartsPost(const QuoteRecord& quote);

// A text at a column of its row, in a foreground on the backdrop's background. The text
// is CP437 as stored with its trailing blanks removed; a terminal gets it through
// Printable.
struct RowText {
    int column = 1;
    int colour = 7;
    std::string text;
};

// One quote row: the author's short name (backdrops that show names, a post's first line
// only) and the text centred on column 50. The text is drawn after the name and covers
// it where the two meet.
struct WallRow {
    std::optional<RowText> author;
    RowText text;
};
WallRow LayOutRow(const QuoteRecord& quote, const Backdrop& backdrop);

// The wall's menu: four items, down the left on backdrops 1 and 2, one bar on row 22 on
// the others.
enum class MenuItem { kAdd, kReturn, kMore, kQuit };
struct MenuCell {
    MenuItem item;
    int row;
    int column;
    std::string_view text;  // 16 characters
    int blanks_before = 0;
    int blanks_after = 0;
    // The item's text with its blanks, as drawn.
    std::string Drawn() const;
};
std::span<const MenuCell> MenuOf(const Backdrop& backdrop);
inline constexpr int kMenuBackground = 1, kMenuEnabled = 15, kMenuDisabled = 8;

// The foreground of an item: Return Back is enabled once the caller paged, More while
// older lines remain; Add and Quit always.
int MenuColour(MenuItem item, bool paged, bool end_reached);

}  // namespace mx
