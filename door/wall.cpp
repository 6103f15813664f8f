#include "door/wall.hpp"

#include <string>

#include "common/text.hpp"
#include "common/wall_files.hpp"
#include "door/quotes.hpp"
#include "door/session.hpp"

namespace mx::door {

namespace {

constexpr int kFirstQuoteRow = 2;
constexpr int kLinesPerPage = 19;
constexpr int kAuthorColumn = 2, kAuthorColour = 11;
constexpr int kMenuBackground = 1, kEnabled = 15, kDisabled = 8;

enum class Item { kAdd, kReturn, kMore, kQuit };

struct MenuItem {
    Item item;
    int row;
    int column;
    std::string_view text;  // 16 characters
    int blanks_before = 0;
    int blanks_after = 0;
};

// Backdrops 1 and 2: one item under the other at the left.
constexpr MenuItem kColumnMenu[] = {
    {Item::kAdd, 17, 2, " (A)dd Grafitti "},
    {Item::kReturn, 18, 2, " (R)eturn Back  "},
    {Item::kMore, 19, 2, " (M)ore         "},
    {Item::kQuit, 20, 2, " (Q)uit         "},
};

// Backdrops 3 to 5: one bar on row 22 ending in column 80; Q is drawn over the last two
// blanks of M.
constexpr MenuItem kBarMenu[] = {
    {Item::kAdd, 22, 1, " (A)dd Grafitti ", 5, 4},
    {Item::kReturn, 22, 26, " (R)eturn Back  ", 0, 5},
    {Item::kMore, 22, 47, " (M)ore         ", 0, 2},
    {Item::kQuit, 22, 63, " (Q)uit         ", 0, 2},
};

struct Page {
    std::size_t current = 0;  // record number, counting down
    int rows = 0;
    bool end_reached = false;
};

void DrawLine(Session& session, const mx::QuoteRecord& quote, int row) {
    if (session.settings.ShowsNames() && quote.continuation != 'Y') {
        const std::string name = mx::Printable(ShortAuthor(quote.posted_by));
        session.Draw({row, kAuthorColumn, kAuthorColour, kBackdrop, name});
    }
    const std::string text = mx::Printable(mx::TrimRight(quote.text));
    const int column = 50 - static_cast<int>(text.size()) / 2;
    session.Draw({row, column, ShownColour(quote.colour), kBackdrop, text});
}

// Draws lines from the current record down until the page is full or the wall ends.
void DrawLines(Session& session, WallReader& wall, Page& page) {
    while (page.current > 0) {
        DrawLine(session, wall.Read(page.current), page.rows + kFirstQuoteRow);
        ++page.rows;
        if (page.rows >= kLinesPerPage) return;  // full; the next page starts below this one
        --page.current;
    }
    page.end_reached = true;
    wall.Close();
}

void DrawMenu(Session& session, const Page& page) {
    const auto& items = session.settings.ShowsNames() ? kBarMenu : kColumnMenu;
    for (const auto& m : items) {
        bool enabled = true;
        if (m.item == Item::kReturn) enabled = session.paged;
        if (m.item == Item::kMore) enabled = !page.end_reached;
        const std::string text = std::string(m.blanks_before, ' ') + std::string(m.text) +
                                 std::string(m.blanks_after, ' ');
        session.Draw({m.row, m.column, enabled ? kEnabled : kDisabled, kMenuBackground, text});
    }
}

}  // namespace

WallChoice ShowWall(Session& session) {
    auto& kit = session.kit();
    for (;;) {  // each turn starts the wall again from its newest line
        kit.ShowLocalCursor(false);
        session.ShowScreenFile(session.settings.backdrop_file);
        WallReader wall(session.Path(mx::kQuoteDatabaseName));
        Page page;
        page.current = wall.count();
        DrawLines(session, wall, page);
        bool restart = false;
        while (!restart) {
            DrawMenu(session, page);
            const bool twitted = session.Twitted();
            for (;;) {
                const char key = session.WaitForKey("ARMQ");
                if (key == 'Q') session.NormalExit();
                if (key == 'A') {
                    wall.Close();
                    return twitted ? WallChoice::kTwitNotice : WallChoice::kAddGraffiti;
                }
                if (key == 'R' && session.paged) {
                    wall.Close();
                    session.paged = false;
                    restart = true;
                    break;
                }
                if (key == 'M' && !page.end_reached) {
                    session.paged = true;
                    page.rows = 0;
                    session.ShowScreenFile(session.settings.backdrop_file);
                    --page.current;
                    DrawLines(session, wall, page);
                    break;
                }
            }
        }
    }
}

}  // namespace mx::door
