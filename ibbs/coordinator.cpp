#include "ibbs/coordinator.hpp"

#include <optional>

#include "common/wall_files.hpp"
#include "ibbs/inbound.hpp"
#include "ibbs/outbound.hpp"
#include "ibbs/packets.hpp"
#include "ibbs/wall_merge.hpp"

namespace mx::ibbs {

std::vector<NodeRecord> ReadNodeList(const RunContext& run) {
    const std::string records = ReadWholeRecords(run.LocalFile(kNodeListName), NodeRecord::kSize);
    std::vector<NodeRecord> nodes;
    for (std::size_t at = 0; at < records.size(); at += NodeRecord::kSize) {
        nodes.push_back(
            NodeRecord::Decode(std::string_view(records).substr(at, NodeRecord::kSize)));
    }
    return nodes;
}

void RunCoordinatorInbound(RunContext& run) {
    LogStart(run, "MURALIX IBBS", " CO-ORDINATOR INBOUND ");
    run.screen.Mode(" CO-ORDINATOR INBOUND ", 28);
    // Opened at the first received record and held to the end of the job: the index of
    // the wall's texts is built once, and no door appends between our test and write.
    std::optional<WallMerge> wall;
    std::optional<LockedAppend> queue;
    for (const NodeRecord& node : ReadNodeList(run)) {
        if (node.node == run.config.own_node) continue;
        const std::string packet =
            run.InboundFile(PacketName(PacketKind::kWallToCoordinator, node.node));
        if (!ReceivedPacketPresent(packet, 2)) continue;
        const std::string records = ReadWholeRecords(packet, QuoteRecord::kSize);
        long added = 0;
        for (std::size_t at = 0; at < records.size(); at += QuoteRecord::kSize) {
            std::string_view bytes = std::string_view(records).substr(at, QuoteRecord::kSize);
            if (bytes[QuoteRecord::kAuthorTwittedOffset] != 'N') {
                run.Step("ERROR:010");
                AutoTwit(run, QuoteRecord::Decode(bytes));
            }
            if (!wall) {
                wall.emplace(run.WallFile(kQuoteDatabaseName));
                queue.emplace(run.WallFile(kExportName));
            }
            run.screen.Progress(kWallCount, NumberText(static_cast<long>(wall->count())));
            if (wall->Add(bytes)) {
                ++added;
                queue->Add(bytes);
            }
        }
        // In the queue, then on the wall, before the packet goes: stopped between the
        // two, the run after sends a quote twice (boards skip the second) instead of
        // never (it would be a duplicate of the wall, so never queued).
        if (wall) {
            queue->Flush();
            wall->Flush();
        }
        run.screen.Settle();
        run.log.Line("Added" + NumberText(added) + " Records to MURALIX.DAT");
        DeleteFile(packet);
    }
    if (wall) {
        wall->Close();
        queue->Close();
    }
}

void RunCoordinatorOutbound(RunContext& run) {
    LogStart(run, "XL_IBBS", " CO-ORDINATOR OUTBOUND ");
    run.screen.Mode(" CO-ORDINATOR OUTBOUND ", 28);
    run.netmail.Scan();
    const std::vector<NodeRecord> nodes = ReadNodeList(run);
    const std::string collection = run.LocalFile(kCollectionName);
    const std::string export_path = run.WallFile(kExportName);
    // The queue stays locked from its first copy to its removal: a quote a door adds
    // meanwhile waits and goes with the next run, to every board alike.
    std::optional<RecordFile> queue;
    bool first = true;
    for (const NodeRecord& node : nodes) {
        if (node.node == run.config.own_node) continue;
        if (!queue) {
            queue.emplace(export_path, QuoteRecord::kSize);
            queue->Lock();
        }
        const std::uint64_t length = queue->Size();
        const std::size_t count = queue->CutCount();
        if (first) {
            run.log.Line("Records in MURALIX.EXP:" + CountText(length, QuoteRecord::kSize));
            first = false;
        }
        run.screen.Show(kMuralixCount, CountText(length, QuoteRecord::kSize));
        run.screen.Show(kNewCount, CountText(length, QuoteRecord::kSize));
        if (count == 0) {
            queue->Close();
            return;
        }
        std::string records;
        queue->ReadMany(1, count, records);
        // Only this run's records go into the collection file: a failed run's surplus
        // would otherwise travel in every packet.
        ReplaceWithBytes(collection, records);
        SendWallPacket(run, PacketKind::kWallToBoard, node.node, NodeDestination(node), collection);
    }
    DeleteFile(export_path);
    if (queue) queue->Close();
    DeleteFile(collection);
}

}  // namespace mx::ibbs
