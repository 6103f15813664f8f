// The inbound job of a board: installs a received node list, merges a received wall
// packet into the wall, appends received lockout names to the lockout list.
#pragma once

#include "common/records.hpp"
#include "ibbs/run_context.hpp"

namespace mx::ibbs {

void RunInbound(RunContext& run);

// A quote that arrives with its author-twitted flag set twits the local user of the same
// name, if there is one, and logs "NAME Auto Twitted on BOARD".
void AutoTwit(RunContext& run, const QuoteRecord& quote);

// Appends lines (each ended by CR LF) at the end of the lockout list; a list whose last
// line has no line end gets one first, so the names do not run together.
void AppendLockoutNames(const std::string& list_path, std::string_view lines);

}  // namespace mx::ibbs
