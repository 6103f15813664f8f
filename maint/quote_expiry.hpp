// The quote phase: quotes whose monthly anniversary has come are marked deleted, then
// the quote database is packed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/files.hpp"
#include "maint/run.hpp"

namespace mx::maint {

// The date rule of quotes and users: the day of the month (characters 4 and 5 of
// mm-dd-yyyy) is today's and the month (characters 1 and 2) is another; the year does
// not count. Both are compared as texts.
bool AnniversaryReached(std::string_view today, std::string_view date);

// Writes the deletion mark into posted-by and posted-at of every quote among the first
// count records that has reached its anniversary, in place; returns how many.
std::size_t MarkExpiredQuotes(RecordFile& database, std::size_t count, std::string_view today);

void RunQuotePhase(RunState& run);

}  // namespace mx::maint
