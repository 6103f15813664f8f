// The outbound job of a board: the export file's quotes go through the collection file
// into the board's wall packet for the co-ordinator, announced by netmail.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/wall_files.hpp"
#include "ibbs/journal.hpp"
#include "ibbs/netmail.hpp"
#include "ibbs/packets.hpp"
#include "ibbs/run_context.hpp"

namespace mx::ibbs {

// The outbound job of a board, after the message scan.
void RunOutbound(RunContext& run);

// Fills the wall packet of the kind and number in the data directory with records (the
// collection file's) and writes its message to the destination. A packet still pending (attached by
// a message the tosser has not taken yet, or its tosser's copy not yet sent by the mailer) grows;
// one already handed over and sent is replaced, so nothing is sent twice. With journal_prefix, the
// packet's prefix is handed to it (to be journaled) before the packet is written; with a prefix
// recovered from a journal, the packet is written again from it and the message is written only
// when none waits for the packet yet.
using PrefixJournal = std::function<void(std::uint64_t prefix)>;
void SendWallPacket(RunContext& run, PacketKind kind, long number, const Destination& to,
                    std::string_view records, const PrefixJournal& journal_prefix = {},
                    std::optional<std::uint64_t> recovered_prefix = std::nullopt);

// A queue of quote records in the wall directory (appended to under its lock) that a
// board sends to the co-ordinator as one packet: moved aside under the held name,
// gathered into the collection file and sent, each step journaled.
struct OutboundQueue {
    std::string_view queue, held;          // wall directory
    std::string_view collection, journal;  // IBBS directory
    PacketKind kind;
};
inline constexpr OutboundQueue kExportQueue{kExportName, kHeldExportName, kCollectionName,
                                            kJournalName, PacketKind::kWallToCoordinator};
// Finishes what a stopped run left of the queue, then sends what the queue holds. The
// export queue's count is shown on the status screen.
void SendQueue(RunContext& run, const OutboundQueue& names);

}  // namespace mx::ibbs
