/*
 * Turns a stored quote and a configured backdrop number into what a screen needs: positions,
 * colours and text, with no output of its own. BackdropFor picks the table entry that LayOutRow
 * and MenuOf then take; its shows_names flag decides both whether authors appear and which menu is
 * used.
 */
#include "common/wall_view.hpp"

#include "common/text.hpp"
#include "common/wall_files.hpp"

namespace mx {

namespace {

struct ScreenBlock {
    std::string_view file;
    std::size_t size;
};
// The order matters: the title is entry 0, so backdrop n finds its file at entry n.
constexpr ScreenBlock kScreenBlocks[] = {
    {kTitleScreenName, 2965}, {"1.SCN", 2309}, {"2.SCN", 2094},
    {"3.SCN", 1844},          {"4.SCN", 1844}, {"5.SCN", 1839},
};

// Each backdrop's file is its entry in the screen table.
constexpr Backdrop kBackdrops[] = {
    {1, kScreenBlocks[1].file, 7, false}, {2, kScreenBlocks[2].file, 6, false},
    {3, kScreenBlocks[3].file, 7, true},  {4, kScreenBlocks[4].file, 7, true},
    {5, kScreenBlocks[5].file, 6, true},
};

// Backdrops 1 and 2: one item under the other at the left.
constexpr MenuCell kColumnMenu[] = {
    {MenuItem::kAdd, 17, 2, " (A)dd Grafitti "},
    {MenuItem::kReturn, 18, 2, " (R)eturn Back  "},
    {MenuItem::kMore, 19, 2, " (M)ore         "},
    {MenuItem::kQuit, 20, 2, " (Q)uit         "},
};

// Backdrops 3 to 5: one bar on row 22 ending in column 80; Q is drawn over the last two
// blanks of M.
constexpr MenuCell kBarMenu[] = {
    {MenuItem::kAdd, 22, 1, " (A)dd Grafitti ", 5, 4},
    {MenuItem::kReturn, 22, 26, " (R)eturn Back  ", 0, 5},
    {MenuItem::kMore, 22, 47, " (M)ore         ", 0, 2},
    {MenuItem::kQuit, 22, 63, " (Q)uit         ", 0, 2},
};

}  // namespace

std::size_t ScreenBlockSize(std::string_view screen_file) {
    for (const auto& b : kScreenBlocks) {
        if (b.file == screen_file) return b.size;
    }
    return 0;
}

const Backdrop& BackdropFor(int backdrop_number) {
    for (const auto& b : kBackdrops) {
        if (b.number == backdrop_number) return b;
    }
    return kBackdrops[0];
}

std::string ShortAuthor(std::string_view posted_by) {
    const std::string name = TrimRight(posted_by);
    const auto blank = name.find(' ');
    if (blank == std::string::npos) return name;
    // With trailing blanks gone, some character follows this blank: "RED FOX" has it at 3, and the
    // first 5 characters are "RED F".
    return name.substr(0, blank + 2);
}

int ShownColour(int colour) {
    return colour >= 0 && colour <= 15 ? colour : 7;
}

bool StartsPost(const QuoteRecord& quote) {
    return quote.continuation != 'Y';
}

WallRow LayOutRow(const QuoteRecord& quote, const Backdrop& backdrop) {
    WallRow row;
    row.text.text = TrimRight(quote.text);
    row.text.colour = ShownColour(quote.colour);
    // A stored text is at most 60 characters; the column stays on the screen whatever.
    const int half = static_cast<int>(row.text.text.size() / 2);
    // A text of 11 characters has half 5 and starts at column 45, so its middle falls on 50. A
    // half of 50 or more would give column 0 or less, so column 1 is used.
    row.text.column = half < kCentreColumn ? kCentreColumn - half : 1;
    if (backdrop.shows_names && StartsPost(quote)) {
        row.author = RowText{kAuthorColumn, kAuthorColour, ShortAuthor(quote.posted_by)};
    }
    return row;
}

std::string MenuCell::Drawn() const {
    // Add takes 5 + 16 + 4 = 25 cells on the bar, filling columns 1 to 25 right up to Return Back
    // at 26.
    return std::string(blanks_before, ' ') + std::string(text) + std::string(blanks_after, ' ');
}

// The span points into a constant table, so it stays valid for the whole run.
std::span<const MenuCell> MenuOf(const Backdrop& backdrop) {
    if (backdrop.shows_names) return kBarMenu;
    return kColumnMenu;
}

int MenuColour(MenuItem item, bool paged, bool end_reached) {
    bool enabled = true;
    if (item == MenuItem::kReturn) enabled = paged;
    if (item == MenuItem::kMore) enabled = !end_reached;
    return enabled ? kMenuEnabled : kMenuDisabled;
}

}  // namespace mx
