// The inbound job of a board: installs a received node list, merges a received wall
// packet into the wall, appends received lockout names to the lockout list.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/records.hpp"
#include "common/removals.hpp"
#include "ibbs/packets.hpp"
#include "ibbs/run_context.hpp"
#include "ibbs/wall_merge.hpp"

namespace mx::ibbs {

void RunInbound(RunContext& run);

// A quote that arrives with its author-twitted flag set twits the local user of the same
// name, if there is one, and logs "NAME Auto Twitted on BOARD".
void AutoTwit(RunContext& run, const QuoteRecord& quote);

// Appends lines (each ended by CR LF) at the end of the lockout list; a list whose last
// line has no line end gets one first, so the names do not run together.
void AppendLockoutNames(const std::string& list_path, std::string_view lines);

// The received packet at path once it has settled and holds at least min_bytes; nothing
// when it is missing, still being written (logged, left for the next run), too short
// (deleted: no empty file stays) or not a plain file (refused: logged, left alone).
std::optional<ReceivedPacket> TakeReceivedPacket(RunContext& run, const std::string& path,
                                                 std::size_t record_length,
                                                 std::uint64_t min_bytes);

// Hands the whole records of a settled packet to take, a piece at a time, records that
// arrive while it is read included; once nothing has changed it since, written() puts
// what was taken on the files and the packet is removed. A packet replaced or still
// growing is left for the next run (logged). A piece is at most about piece_bytes.
// Mapped pieces (see ReceivedPacket::NextPiece) are for a take that copies what it keeps
// and checks the packet's watch before it writes any of it.
enum class PieceReading { kCopied, kMapped };
void ReadSettledPacket(RunContext& run, ReceivedPacket& packet,
                       const std::function<void(std::string_view records)>& take,
                       const std::function<void()>& written,
                       std::size_t piece_bytes = std::size_t{1} << 20,
                       PieceReading reading = PieceReading::kCopied);

// What a wall packet brought, so far.
struct WallReceipt {
    long added = 0;
    long duplicates = 0;
    std::size_t wall_before = 0;  // wall records before the last quote was merged
    long removed = 0;             // skipped: a kept removal takes them
};

// How a job receives a wall packet: the step codes in force, and what it shows.
struct ReceiveSteps {
    JobStep twit;                  // while a twitted author is looked up
    std::optional<JobStep> merge;  // from the wall's opening on; none keeps the step in force
    std::function<WallMerge&()> open_wall;             // called at the first record
    std::function<void(const WallReceipt&)> progress;  // after each record
    const RemovalSet* removed = nullptr;               // records these take are skipped
};

// Merges a settled packet into the wall, record by record in order: a quote whose
// author-twitted flag is not "N" twits its local author (duplicate or not), then it is
// added unless the wall holds its text. Records that arrive while the packet is read are
// merged too; once nothing has changed it since, the added records are written and the
// packet removed. A packet replaced or still growing is left for the next run (logged).
WallReceipt ReceiveWallPacket(RunContext& run, ReceivedPacket& packet, const ReceiveSteps& steps);

}  // namespace mx::ibbs
