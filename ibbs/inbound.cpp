#include "ibbs/inbound.hpp"

#include <optional>

#include "common/user_file.hpp"
#include "common/wall_files.hpp"
#include "ibbs/journal.hpp"
#include "ibbs/packets.hpp"
#include "ibbs/removals.hpp"
#include "ibbs/wall_merge.hpp"

namespace mx::ibbs {

namespace {

void InstallNodeList(RunContext& run, const std::string& packet) {
    run.Step(JobStep::kExportOrNodeListTest);
    if (!ReceivedPacketPresent(packet, 2)) return;
    run.Step(JobStep::kSendOrNodeListInstall);
    // A copy when the inbound directory is on another file system, then one rename in
    // the IBBS directory: the board is never without a node list.
    ReplaceFile(packet, FilePath(run.config.ibbs_path, kNodeListName));
}

void MergeWallPacket(RunContext& run, const std::string& packet, const RemovalSet& removed) {
    run.Step(JobStep::kWallPacketTest);
    if (!ReceivedPacketPresent(packet, 2)) return;
    const std::string records = ReadWholeRecords(packet, QuoteRecord::kSize);
    run.screen.Show(kNewCount, CountText(FileSize(packet), QuoteRecord::kSize));

    long duplicates = 0, added = 0, skipped_removed = 0;
    std::optional<WallMerge> wall;
    for (std::size_t at = 0; at < records.size(); at += QuoteRecord::kSize) {
        std::string_view bytes = std::string_view(records).substr(at, QuoteRecord::kSize);
        if (bytes[QuoteRecord::kAuthorTwittedOffset] != 'N') {
            run.Step(JobStep::kAutoTwit);
            AutoTwit(run, QuoteRecord::Decode(bytes));
        }
        run.Step(JobStep::kWallMerge);
        if (removed.Matches(bytes)) {
            ++skipped_removed;  // taken off every wall before it came here
            continue;
        }
        if (!wall) wall.emplace(run.WallFile(kQuoteDatabaseName));
        if (wall->Add(bytes)) {
            ++added;
        } else {
            ++duplicates;
        }
        run.screen.Progress(kDupesCount, NumberText(duplicates));
    }
    if (wall) wall->Close();
    run.screen.Settle();
    run.screen.Show(kMuralixCount, NumberText(added));
    run.log.Line("Skipped" + NumberText(duplicates) + " Duplicate Records");
    run.log.Line("Added" + NumberText(added) + " Records to MURALIX.DAT");
    LogSkippedRemoved(run, skipped_removed);
    DeleteFile(packet);
}

void MergeLockoutPacket(RunContext& run, const std::string& packet) {
    run.Step(JobStep::kLockoutPacketTest);
    const std::string journal = run.LocalFile(kLockoutJournalName);
    const JobJournal stopped = JobJournal::Read(journal);
    const bool again = stopped.step == "lockout";
    if (!ReceivedPacketPresent(packet, 1)) {
        if (again) DeleteFile(journal);  // merged and removed before the stop
        return;
    }
    run.Step(JobStep::kLockoutMerge);
    const std::string records = ReadWholeRecords(packet, LockoutRecord::kSize);
    std::string lines;
    for (std::size_t at = 0; at < records.size(); at += LockoutRecord::kSize) {
        // A CR or LF in the record must not add lines to the list: one record, one name.
        lines += TrimRight(
            WithoutControls(LockoutRecord::Decode(records.substr(at, LockoutRecord::kSize)).name));
        lines += "\r\n";
    }
    const std::string list = run.WallFile(kLockoutListName);
    // The list's length before the names is journaled: a run after a stop between the
    // append and the packet's removal cuts the list back and appends once.
    if (again) {
        if (FileSize(list) > stopped.Value(0)) {
            RecordFile(list, 1, RecordFile::Mode::kExisting).Truncate(stopped.Value(0));
        }
    } else {
        JobJournal{"lockout", {FileSize(list)}}.Write(journal);
    }
    AppendLockoutNames(list, lines);
    // Merged once: left in place, the same names would be appended at every run.
    DeleteFile(packet);
    DeleteFile(journal);
}

}  // namespace

void AutoTwit(RunContext& run, const QuoteRecord& quote) {
    std::string name;
    std::size_t at = UpdateUser(run.WallFile(kUserDatabaseName), TrimRight(quote.posted_by),
                                [&name](UserRecord& user) {
                                    user.twit_flag = 'Y';
                                    name = user.Key();
                                });
    if (at != 0) run.log.Line(name + " Auto Twitted on " + NameKey(quote.posted_at));
}

void AppendLockoutNames(const std::string& list_path, std::string_view lines) {
    AppendToFile(list_path, lines, true);
}

void RunInbound(RunContext& run) {
    LogStart(run, "MURALIX IBBS", " INBOUND ");
    run.screen.Mode(" INBOUND ", 34);
    const long node = run.config.own_node;
    const std::string node_list = run.InboundFile(PacketName(PacketKind::kNodeList, node));
    const std::string wall = run.InboundFile(PacketName(PacketKind::kWallToBoard, node));
    const std::string lockout = run.InboundFile(PacketName(PacketKind::kLockout, node));
    // Later arrivals of a name after the first: the newest node list is installed last.
    for (const std::string& path : ReceivedPackets(node_list)) InstallNodeList(run, path);
    // Removals before quotes: a post that arrives with its removal stays off the wall.
    TakeRemovals(run);
    const RemovalSet removed = RemovalSet::Kept(run.WallFile(kKeptRemovalsName));
    for (const std::string& path : ReceivedPackets(wall)) MergeWallPacket(run, path, removed);
    for (const std::string& path : ReceivedPackets(lockout)) MergeLockoutPacket(run, path);
}

}  // namespace mx::ibbs
