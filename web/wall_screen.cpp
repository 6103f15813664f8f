/*
 * Rebuilds the door's first page as a grid of cells and writes that grid as HTML. FirstWallPage
 * draws in layers, backdrop, then lines, then menu, and a later layer replaces the cells it
 * covers, so the order matters. AppendScreen only reads the finished grid.
 */
#include "web/wall_screen.hpp"

#include <algorithm>

#include "common/text.hpp"
#include "web/escape.hpp"

namespace mx::web {

CellScreen FirstWallPage(std::string_view backdrop_bytes, const Backdrop& backdrop,
                         std::span<const QuoteRecord> newest, std::size_t wall_lines) {
    CellScreen screen;  // as the door's clear screen leaves it
    // A file shorter than its block is fed whole, as substr stops at the end.
    screen.Feed(backdrop_bytes.substr(0, ScreenBlockSize(backdrop.file)));
    const std::size_t rows = std::min(newest.size(), static_cast<std::size_t>(kLinesPerPage));
    for (std::size_t i = 0; i < rows; ++i) {
        const int row = kFirstQuoteRow + static_cast<int>(i);
        const WallRow laid = LayOutRow(newest[i], backdrop);
        auto put = [&](const RowText& cell) {
            screen.Put(row, cell.column, cell.colour, backdrop.background, Printable(cell.text));
        };
        // The name goes first so that the text covers it where they overlap; RowOf cuts the name
        // to match.
        if (laid.author) put(*laid.author);
        put(laid.text);
    }
    // The door stops at a full page before it learns whether older lines remain, so a
    // wall of exactly one page still offers More.
    const bool end_reached = wall_lines < static_cast<std::size_t>(kLinesPerPage);
    for (const MenuCell& m : MenuOf(backdrop)) {
        screen.Put(m.row, m.column, MenuColour(m.item, false, end_reached), kMenuBackground,
                   m.Drawn());
    }
    return screen;
}

void AppendScreen(std::string& html, const CellScreen& screen) {
    html += "<div class=\"screen\">\n";
    for (int r = 1; r <= CellScreen::kRows; ++r) {
        html += "<div class=\"r\">";
        int c = 1;
        while (c <= CellScreen::kColumns) {
            const CellScreen::Cell& first = screen.At(r, c);
            html += "<span class=\"f" + std::to_string(first.foreground) + " b" +
                    std::to_string(first.background) + "\">";
            // Starts again at the run's first cell, which matches itself, so each span takes at
            // least one cell and the outer loop always advances. A row of a single colour pair
            // becomes one span of 80 cells.
            for (; c <= CellScreen::kColumns; ++c) {
                const CellScreen::Cell& cell = screen.At(r, c);
                if (cell.foreground != first.foreground || cell.background != first.background) {
                    break;
                }
                const char byte = static_cast<char>(cell.byte);
                AppendHtml(html, std::string_view(&byte, 1));
            }
            html += "</span>";
        }
        html += "</div>\n";
    }
    html += "</div>\n";
}

}  // namespace mx::web
