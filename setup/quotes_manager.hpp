// The quotes manager: the sysop browses the wall "MURALIX.DAT" one quote at a time and
// marks quotes deleted; leaving after a deletion packs the database.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/files.hpp"
#include "setup/tools.hpp"

namespace mx::setup {

// Writes marked (the record that was read as original) into the wall now at its path,
// under the wall's lock: at number while that record still holds original, else at the
// first record that does (a pack by another program moved it), and number follows it.
// False when the quote is no longer in the wall.
bool WriteBackQuote(RecordFile& wall, std::size_t& number, std::string_view original,
                    const std::string& marked);

}  // namespace mx::setup
