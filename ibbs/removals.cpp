#include "ibbs/removals.hpp"

#include <functional>
#include <optional>

#include "common/files.hpp"
#include "common/pack.hpp"
#include "common/text.hpp"
#include "common/wall_files.hpp"
#include "ibbs/inbound.hpp"
#include "ibbs/packets.hpp"

namespace mx::ibbs {

namespace {

// Applies removals, kept first (and on the co-ordinator queued), then taken off the
// wall: each step adds nothing when done again, so a run after a stop takes the packet
// in again to the same files. Returns the lines taken off the wall.
std::size_t Apply(RunContext& run, std::string_view removals, bool queue) {
    if (removals.empty()) return 0;
    KeepRemovals(run.WallFile(kKeptRemovalsName), removals, run.clock.Date());
    if (queue) QueueRemovals(run.WallFile(kRemovalQueueName), removals);
    return RemoveFromWall(run.WallFile(kQuoteDatabaseName), run.WallFile(kQuotePackName),
                          RemovalSet(removals));
}

// What one removal packet brought.
struct Intake {
    std::size_t removed = 0;  // wall lines taken off
    long refused = 0;         // removals the sender may not make
    long over = 0;            // removals beyond the most one packet may bring
};

// Takes in a settled removal packet a piece at a time: the removals accept admits, up to
// the most one packet may bring, are applied (and queued); the packet goes once nothing
// has changed it since.
Intake TakePacket(RunContext& run, ReceivedPacket& packet, bool queue,
                  const std::function<bool(const QuoteRecord&)>& accept) {
    Intake intake;
    std::size_t admitted = 0;
    auto take = [&](std::string_view records) {
        std::string accepted;
        for (std::size_t at = 0; at < records.size(); at += QuoteRecord::kSize) {
            const std::string_view record = records.substr(at, QuoteRecord::kSize);
            if (!accept(QuoteRecord::Decode(record))) {
                ++intake.refused;
            } else if (admitted >= kMostRemovalsPerPacket) {
                ++intake.over;
            } else {
                ++admitted;
                accepted.append(record);
            }
        }
        intake.removed += Apply(run, accepted, queue);
    };
    ReadSettledPacket(run, packet, take, [] {});
    return intake;
}

void LogIntake(RunContext& run, const Intake& intake) {
    if (intake.over > 0) {
        run.log.Line("Refused" + NumberText(intake.over) + " Removals over the" +
                     NumberText(static_cast<long>(kMostRemovalsPerPacket)) +
                     " one packet may bring");
    }
    run.log.Line("Removed" + NumberText(static_cast<long>(intake.removed)) + " Records from " +
                 std::string(kQuoteDatabaseName));
}

}  // namespace

void SendRemovals(RunContext& run) {
    if (!FileExists(run.WallFile(kRemovalQueueName)) &&
        !FileExists(run.WallFile(kHeldRemovalsName)) &&
        !FileExists(run.LocalFile(kRemovalJournalName))) {
        return;
    }
    SendQueue(run, kRemovalQueue);
}

void TakeRemovals(RunContext& run) {
    const std::string first =
        run.InboundFile(PacketName(PacketKind::kRemovalToBoard, run.config.own_node));
    for (const std::string& path : ReceivedPackets(first)) {
        run.Step(JobStep::kWallPacketTest);
        std::optional<ReceivedPacket> packet = TakeReceivedPacket(run, path, QuoteRecord::kSize, 2);
        if (!packet) continue;
        run.Step(JobStep::kWallMerge);
        // The co-ordinator checked who may remove what.
        LogIntake(run, TakePacket(run, *packet, false, [](const QuoteRecord&) { return true; }));
    }
}

void TakeBoardRemovals(RunContext& run, const std::vector<NodeRecord>& nodes) {
    for (const NodeRecord& node : nodes) {
        if (node.node == run.config.own_node) continue;
        // The node list's name cut to the width a post's board name is stored in.
        const std::string_view board =
            std::string_view(node.bbs_name).substr(0, QuoteRecord::kPostedAtWidth);
        const std::string first =
            run.InboundFile(PacketName(PacketKind::kRemovalToCoordinator, node.node));
        for (const std::string& path : ReceivedPackets(first)) {
            std::optional<ReceivedPacket> packet =
                TakeReceivedPacket(run, path, QuoteRecord::kSize, 2);
            if (!packet) continue;
            const Intake intake = TakePacket(run, *packet, true, [&](const QuoteRecord& removal) {
                return SameBoard(removal.posted_at, board);
            });
            if (intake.refused > 0) {
                run.log.Line("Refused" + NumberText(intake.refused) + " Removals from Node" +
                             NumberText(node.node));
            }
            LogIntake(run, intake);
        }
    }
}

std::size_t RemoveFromWall(const std::string& wall_path, const std::string& pack_path,
                           const RemovalSet& removals) {
    if (removals.empty() || !FileExists(wall_path)) return 0;
    RecordFile wall(wall_path, QuoteRecord::kSize, RecordFile::Mode::kExisting);
    // Held to the replacement: a door's append waits and lands in the new wall.
    wall.Lock();
    const std::size_t count = wall.CutCount();
    std::vector<std::size_t> taken;
    {
        RecordReader reader(wall, count);
        std::string_view line;
        while (reader.Next(line)) {
            if (removals.Matches(line)) taken.push_back(reader.number());
        }
    }
    if (taken.empty()) {
        wall.Close();
        return 0;
    }
    // Through the pack file, as every pack: a stop before the rename leaves the wall.
    PackAllBut(wall, count, taken, pack_path);
    return taken.size();
}

void LogSkippedRemoved(RunContext& run, long skipped) {
    if (skipped > 0) run.log.Line("Skipped" + NumberText(skipped) + " Removed Records");
}

}  // namespace mx::ibbs
