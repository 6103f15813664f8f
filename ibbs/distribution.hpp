// The co-ordinator's lockout and node-list jobs: its lockout list and its compiled node
// list go whole to every other board of the node list.
#pragma once

#include "ibbs/run_context.hpp"

namespace mx::ibbs {

void RunLockout(RunContext& run);
void RunNodeList(RunContext& run);

}  // namespace mx::ibbs
