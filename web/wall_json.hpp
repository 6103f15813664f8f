// "wall.json": the lines of the pages with every field of their records, newest first,
// for other pages and scripts. Text is UTF-8; numbers are numbers.
#pragma once

#include <span>

#include "common/records.hpp"
#include "web/output.hpp"
#include "web/wall_page.hpp"

namespace mx::web {

void WriteWallJson(Output& out, const Site& site, std::span<const QuoteRecord> newest);

}  // namespace mx::web
