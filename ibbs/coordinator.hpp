// The co-ordinator's jobs: merging the wall packets of the boards of its node list into
// its wall and its export queue, and sending the whole queue to every other board.
#pragma once

#include <vector>

#include "common/records.hpp"
#include "ibbs/run_context.hpp"

namespace mx::ibbs {

// The compiled node list "MXL-NODE.DAT" of the current directory, whole records in
// order; a missing list has no records (and is not created).
std::vector<NodeRecord> ReadNodeList(const RunContext& run);

void RunCoordinatorInbound(RunContext& run);
void RunCoordinatorOutbound(RunContext& run);

}  // namespace mx::ibbs
