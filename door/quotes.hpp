// The wall database "MURALIX.DAT" and the export file "MURALIX.EXP": appending a line,
// and reading the wall by record number from the newest line back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/files.hpp"
#include "common/records.hpp"
#include "common/wall_reader.hpp"

namespace mx::door {

// The record of one saved line.
mx::QuoteRecord MakeQuote(std::string_view text, int colour, std::string_view posted_by,
                          std::string_view bbs_name, char author_twitted,
                          std::string_view posted_on, char continuation);

// Appends the record to the wall and then to the export file, both under the wall's
// lock, so that two nodes appending at once never take the same record number and the
// two files hold the posts in the same order.
void AppendQuote(const std::string& wall_path, const std::string& export_path,
                 const mx::QuoteRecord& quote);

// The wall read by record number from its newest line back.
using mx::WallReader;

}  // namespace mx::door
