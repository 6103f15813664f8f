#include "ibbs/distribution.hpp"

#include "common/wall_files.hpp"
#include "ibbs/coordinator.hpp"
#include "ibbs/packets.hpp"

namespace mx::ibbs {

namespace {

// Writes the scratch file's records as the kind's packet for every board but this one,
// each replacing an earlier packet of its name, and announces each.
void SendToEveryBoard(RunContext& run, PacketKind kind, const std::vector<NodeRecord>& nodes,
                      const std::string& scratch, std::size_t record_length) {
    const std::string records = ReadWholeRecords(scratch, record_length);
    for (const NodeRecord& node : nodes) {
        if (node.node == run.config.own_node) continue;
        const std::string packet = run.SentPacketPath(PacketName(kind, node.node));
        const PreparedMessage message = run.netmail.Prepare(packet, NodeDestination(node));
        ReplaceWithBytes(packet, records);
        PostMessage(run, message);
    }
}

}  // namespace

void RunLockout(RunContext& run) {
    if (!run.coordinator) return;
    LogStart(run, "XL_IBBS", " LOCKOUT OUTBOUND ");
    run.screen.Mode(" LOCKOUT OUTBOUND ", 30);
    run.netmail.Scan();

    const std::string list = run.WallFile(kLockoutListName);
    if (!FileExists(list)) throw JobError("the lockout list " + list + " is missing");
    std::string records;
    for (const std::string& line : SplitLines(ReadTextFile(list))) {
        records += LockoutRecord{TrimRight(line)}.Encode();
    }
    // Written whole: a failed run's longer list must not travel with this one.
    const std::string scratch = run.LocalFile(kLockoutScratchName);
    ReplaceWithBytes(scratch, records);

    SendToEveryBoard(run, PacketKind::kLockout, ReadNodeList(run), scratch, LockoutRecord::kSize);
    DeleteFile(scratch);
}

void RunNodeList(RunContext& run) {
    if (!run.coordinator) return;
    LogStart(run, "XL_IBBS", " NODELIST OUTBOUND ");
    run.screen.Mode(" NODELIST OUTBOUND ", 30);
    run.netmail.Scan();

    const std::vector<NodeRecord> nodes = ReadNodeList(run);
    const std::string scratch = run.LocalFile(kNodeScratchName);
    ReplaceWithBytes(scratch, ReadWholeRecords(run.LocalFile(kNodeListName), NodeRecord::kSize));

    SendToEveryBoard(run, PacketKind::kNodeList, nodes, scratch, NodeRecord::kSize);
    DeleteFile(scratch);
}

}  // namespace mx::ibbs
