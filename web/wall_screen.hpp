// The wall's first page as the door draws it for a caller: the backdrop screen's bytes
// as the caller's terminal shows them, the newest lines laid over it row by row, and the
// menu; written as 25 rows of HTML text in the cells' colours.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "common/records.hpp"
#include "common/wall_view.hpp"
#include "web/cell_screen.hpp"

namespace mx::web {

// backdrop_bytes is the whole screen file (the door sends only its block); newest the
// wall's lines newest first, at least the first page of them; wall_lines how many the
// wall holds, which decides whether More is offered.
CellScreen FirstWallPage(std::string_view backdrop_bytes, const Backdrop& backdrop,
                         std::span<const QuoteRecord> newest, std::size_t wall_lines);

// The screen as a block of 25 rows of 80 cells, each run of one colour pair a span.
void AppendScreen(std::string& html, const CellScreen& screen);

}  // namespace mx::web
