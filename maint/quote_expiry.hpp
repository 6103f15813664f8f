// The quote phase: one pass over the quote database chooses the quotes whose monthly
// anniversary has come, and from the first of them on the pack copies every other quote
// into the file that then replaces the database.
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

// A stored quote (its bytes) whose posted-on date has reached its anniversary.
bool QuoteExpires(std::string_view record, std::string_view today);

// Writes the deletion mark into posted-by and posted-at of every quote among the first
// count records that has reached its anniversary, in place; returns how many. (The
// nightly run leaves them out of its pack instead.)
std::size_t MarkExpiredQuotes(RecordFile& database, std::size_t count, std::string_view today);

void RunQuotePhase(RunState& run);

}  // namespace mx::maint
