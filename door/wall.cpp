/*
 * Shows the wall page by page from its newest line back and turns menu keys into the caller's next
 * step. ShowWall owns the open wall and a Page, which DrawLines moves on and DrawMenu reads to
 * colour the menu. Paging and Return Back are handled here; adding a line goes back to the visit
 * as a choice, and quitting leaves through the session.
 */
#include "door/wall.hpp"

#include <string>

#include "common/text.hpp"
#include "common/wall_files.hpp"
#include "common/wall_view.hpp"
#include "door/quotes.hpp"
#include "door/session.hpp"

namespace mx::door {

namespace {

// After a full page, current is the record drawn last; at the end of the wall it is 0.
struct Page {
    std::size_t current = 0;  // record number, counting down
    int rows = 0;
    bool end_reached = false;
};

const mx::Backdrop& BackdropOf(const Session& session) {
    return mx::BackdropFor(session.settings.backdrop_number);
}

void DrawLine(Session& session, const mx::QuoteRecord& quote, int row) {
    const mx::WallRow laid = mx::LayOutRow(quote, BackdropOf(session));
    auto draw = [&](const mx::RowText& cell) {
        const std::string text = mx::Printable(cell.text);
        session.Draw({row, cell.column, cell.colour, kBackdrop, text});
    };
    if (laid.author) draw(*laid.author);
    draw(laid.text);
}

// Draws lines from the current record down until the page is full or the wall ends.
void DrawLines(Session& session, WallReader& wall, Page& page) {
    // Record numbers start at 1, so 0 is the end, and an empty wall gets there without a read.
    while (page.current > 0) {
        DrawLine(session, wall.Read(page.current), page.rows + mx::kFirstQuoteRow);
        ++page.rows;
        if (page.rows >= mx::kLinesPerPage) return;  // full; the next page starts below this one
        --page.current;
    }
    page.end_reached = true;
    // Nothing is read after the end, because More is then refused. ShowWall may call Close again
    // on its way out, so a second call must do no harm.
    wall.Close();
}

void DrawMenu(Session& session, const Page& page) {
    for (const auto& m : mx::MenuOf(BackdropOf(session))) {
        // The colours depend on paging and on the end of the wall, so the menu is drawn again
        // after every page.
        const int colour = mx::MenuColour(m.item, session.paged, page.end_reached);
        session.Draw({m.row, m.column, colour, mx::kMenuBackground, m.Drawn()});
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
                    // paged is left as it is, so Return Back still works when the visit shows the
                    // wall again.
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
                    // Steps past the line drawn last, or it would head the next page too: if a
                    // page held 10 lines, a wall of 25 would stop at 16 and go on from 15. current
                    // is at least 1 here, since end_reached is false, so it cannot wrap.
                    --page.current;
                    DrawLines(session, wall, page);
                    break;
                }
            }
        }
    }
}

}  // namespace mx::door
