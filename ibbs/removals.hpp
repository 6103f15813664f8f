// Removal of posts from every wall, the inter-BBS side: a board's removal queue goes to
// the co-ordinator as a packet like its wall packet; the co-ordinator takes the removals
// each board may make, applies them and queues them for every board; a board applies
// what the co-ordinator sent. Every applied removal is kept, so the post it took does
// not come back with a later packet.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/records.hpp"
#include "common/removals.hpp"
#include "ibbs/outbound.hpp"
#include "ibbs/run_context.hpp"

namespace mx::ibbs {

// The removal queue moved aside (wall directory), and its collection file and journal
// (IBBS directory) while it is sent.
inline constexpr std::string_view kHeldRemovalsName = "MXR-IBBS.RMQ";
inline constexpr std::string_view kRemovalCollectionName = "MXR-IBBS.TMP";
inline constexpr std::string_view kRemovalJournalName = "MXR-IBBS.JNL";
inline constexpr OutboundQueue kRemovalQueue{kRemovalQueueName, kHeldRemovalsName,
                                             kRemovalCollectionName, kRemovalJournalName,
                                             PacketKind::kRemovalToCoordinator};

// A board's outbound: its removal queue, when there is one, to the co-ordinator.
void SendRemovals(RunContext& run);

// A board's inbound: the removals the co-ordinator sent, applied and kept; logs
// "Removed N Records from MURALIX.DAT" for each packet.
void TakeRemovals(RunContext& run);

// The co-ordinator's inbound: each board's removals of posts made on that board (its
// name in the node list) are applied, kept and queued for every board; the others are
// refused and counted in "Refused N Removals from Node N".
void TakeBoardRemovals(RunContext& run, const std::vector<NodeRecord>& nodes);

// Takes the lines the removals match off the wall, through the pack file in one
// replacement under the wall's lock; returns how many went.
std::size_t RemoveFromWall(const std::string& wall_path, const std::string& pack_path,
                           const RemovalSet& removals);

// The log line of a wall packet's records skipped because a kept removal takes them;
// nothing when there were none.
void LogSkippedRemoved(RunContext& run, long skipped);

}  // namespace mx::ibbs
