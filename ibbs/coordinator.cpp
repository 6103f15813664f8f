#include "ibbs/coordinator.hpp"

#include <optional>
#include <unordered_set>
#include <utility>

#include "common/wall_files.hpp"
#include "ibbs/inbound.hpp"
#include "ibbs/journal.hpp"
#include "ibbs/outbound.hpp"
#include "ibbs/packets.hpp"
#include "ibbs/removals.hpp"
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
    // The export queue is held with it, and written before it at every flush.
    std::optional<WallMerge> wall;
    const std::vector<NodeRecord> nodes = ReadNodeList(run);
    // Removals before quotes: a post that arrives with its removal stays off the wall.
    TakeBoardRemovals(run, nodes);
    const RemovalSet removed = RemovalSet::Kept(run.WallFile(kKeptRemovalsName));
    // Each board's packet, and after it any later arrival of the same name.
    std::vector<std::string> packets;
    for (const NodeRecord& node : nodes) {
        if (node.node == run.config.own_node) continue;
        for (std::string& path : ReceivedPackets(
                 run.InboundFile(PacketName(PacketKind::kWallToCoordinator, node.node)))) {
            packets.push_back(std::move(path));
        }
    }
    const ReceiveSteps steps{
        JobStep::kCoordinatorAutoTwit, std::nullopt,
        [&]() -> WallMerge& {
            if (!wall) wall.emplace(run.WallFile(kQuoteDatabaseName), run.WallFile(kExportName));
            return *wall;
        },
        [&](const WallReceipt& r) {
            run.screen.Progress(kWallCount, NumberText(static_cast<long>(r.wall_before)));
        },
        &removed};
    for (const std::string& path : packets) {
        std::optional<ReceivedPacket> packet = TakeReceivedPacket(run, path, QuoteRecord::kSize, 2);
        if (!packet) continue;
        const WallReceipt receipt = ReceiveWallPacket(run, *packet, steps);
        run.screen.Settle();
        run.log.Line("Added" + NumberText(receipt.added) + " Records to MURALIX.DAT");
        LogSkippedRemoved(run, receipt.removed);
    }
    if (wall) wall->Close();
}

namespace {

// The co-ordinator outbound's journal (MXL-IBBS.JNL): started whole when the queue is in
// the collection file, then a line appended before each board's packet changes:
//   "queue"    the queue is in the collection file
//   "node N P" the packet of node N is being written with its first P bytes kept; every
//              node of an earlier line has the queue
constexpr std::string_view kQueueStep = "queue";
constexpr std::string_view kNodeStep = "node";

// A board the queue goes to: each node number once, in node-list order, never our own.
struct Target {
    long node;
    Destination to;
};

// Every name and header checked before the queue moves: a node the packets or the
// messages cannot carry stops the job with the queue still in the export file.
std::vector<Target> Targets(const RunContext& run, const std::vector<NodeRecord>& nodes) {
    std::vector<Target> targets;
    std::unordered_set<long> listed;
    for (const NodeRecord& node : nodes) {
        if (node.node == run.config.own_node) continue;
        // One packet per node number: a second entry adds nothing.
        if (!listed.insert(node.node).second) continue;
        const Destination to = NodeDestination(node);
        run.netmail.Prepare(run.SentPacketPath(PacketName(PacketKind::kWallToBoard, node.node)),
                            to);
        targets.push_back(Target{node.node, to});
    }
    return targets;
}

struct Progress {
    std::unordered_set<std::uint64_t> done;
    std::optional<std::uint64_t> sending;  // the node whose packet was being written
    std::uint64_t prefix = 0;
};

Progress ProgressOf(const std::vector<JobJournal>& journal) {
    Progress progress;
    for (const JobJournal& line : journal) {
        if (line.step != kNodeStep) continue;
        if (progress.sending) progress.done.insert(*progress.sending);
        progress.sending = line.Value(0);
        progress.prefix = line.Value(1);
    }
    return progress;
}

struct QueueFiles {
    std::string queue;       // the export file, or the removal queue
    std::string held;        // the queue moved aside
    std::string collection;  // the queue being distributed
    std::string journal;
    PacketKind kind;
};

// The held export's whole records become the queue in the collection file; from the
// journal on, the held file is no longer needed.
void TakeQueue(const QueueFiles& files) {
    ReplaceWithBytes(files.collection, ReadWholeRecords(files.held, QuoteRecord::kSize));
    JobJournal{std::string(kQueueStep), {}}.Write(files.journal);
    DeleteFile(files.held);
}

// Sends the queue to every target that does not have it yet, journaling each node
// before its packet changes, then removes the queue and the journal.
void Distribute(RunContext& run, const std::vector<Target>& targets, const QueueFiles& files,
                const Progress& progress) {
    // Read once: every board gets the same records.
    const std::string queue = ReadWholeRecords(files.collection, QuoteRecord::kSize);
    GrowingJournal journal(files.journal);
    for (const Target& target : targets) {
        const auto node = static_cast<std::uint64_t>(target.node);
        if (progress.done.count(node) != 0) continue;
        std::optional<std::uint64_t> recovered;
        if (progress.sending == node) recovered = progress.prefix;
        SendWallPacket(
            run, files.kind, target.node, target.to, queue,
            [&](std::uint64_t prefix) {
                journal.Append(JobJournal{std::string(kNodeStep), {node, prefix}});
            },
            recovered);
    }
    journal.Close();
    DeleteFile(files.collection);
    DeleteFile(files.journal);
}

// A run stopped part way: its queue goes to the boards that did not get it, and only
// to them (a packet still waiting for the mailer would otherwise hold it twice).
void ResumeStoppedRun(RunContext& run, const std::vector<Target>& targets,
                      const QueueFiles& files) {
    const std::vector<JobJournal> stopped = JobJournal::ReadLines(files.journal);
    if (!stopped.empty() && stopped.front().step == kQueueStep) {
        if (!FileExists(files.collection)) {  // it was complete
            DeleteFile(files.journal);
            return;
        }
        DeleteFile(files.held);  // its records are in the collection file
        Distribute(run, targets, files, ProgressOf(stopped));
    } else if (FileExists(files.held)) {  // stopped after moving the export file aside
        TakeQueue(files);
        Distribute(run, targets, files, {});
    }
}

// Sends the queue to every target: what a stopped run left first, then the queue now.
// The export queue is counted in the log and on the screen; it is created when missing.
void SendToBoards(RunContext& run, const std::vector<Target>& targets, const QueueFiles& files) {
    const bool exports = files.kind == PacketKind::kWallToBoard;
    ResumeStoppedRun(run, targets, files);
    if (!exports && !FileExists(files.queue)) return;
    if (targets.empty()) {
        DeleteFile(files.queue);
        DeleteFile(files.collection);
        return;
    }
    // Locked from the count to the move: a quote a door adds meanwhile waits and lands
    // in a new export file, for the next run, to every board alike.
    RecordFile queue(files.queue, QuoteRecord::kSize);
    queue.Lock();
    const std::uint64_t length = queue.Size();
    if (exports) {
        run.log.Line("Records in MURALIX.EXP:" + CountText(length, QuoteRecord::kSize));
        run.screen.Show(kMuralixCount, CountText(length, QuoteRecord::kSize));
        run.screen.Show(kNewCount, CountText(length, QuoteRecord::kSize));
    }
    if (queue.CutCount() == 0) {
        queue.Close();
        return;
    }
    // The export file moves aside in one step, then becomes the collection file once,
    // for every board: its records are in one of the three places, never lost.
    ReplaceFile(files.queue, files.held);
    queue.Close();
    TakeQueue(files);
    Distribute(run, targets, files, {});
}

}  // namespace

void RunCoordinatorOutbound(RunContext& run) {
    LogStart(run, "XL_IBBS", " CO-ORDINATOR OUTBOUND ");
    run.screen.Mode(" CO-ORDINATOR OUTBOUND ", 28);
    // The run scanned the netmail directory before this job; a second scan here would
    // find the same number.
    const std::vector<Target> targets = Targets(run, ReadNodeList(run));
    // Removals first: a board takes them in before the quotes of the same round.
    SendToBoards(run, targets,
                 {run.WallFile(kRemovalQueueName), run.WallFile(kHeldRemovalsName),
                  run.LocalFile(kRemovalCollectionName), run.LocalFile(kRemovalJournalName),
                  PacketKind::kRemovalToBoard});
    SendToBoards(
        run, targets,
        {run.WallFile(kExportName), run.WallFile(kHeldExportName), run.LocalFile(kCollectionName),
         run.LocalFile(kJournalName), PacketKind::kWallToBoard});
}

}  // namespace mx::ibbs
