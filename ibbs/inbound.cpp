#include "ibbs/inbound.hpp"

#include <optional>
#include <set>

#include "common/user_file.hpp"
#include "common/wall_files.hpp"
#include "ibbs/journal.hpp"
#include "ibbs/packets.hpp"
#include "ibbs/removals.hpp"
#include "ibbs/wall_merge.hpp"

namespace mx::ibbs {

namespace {

void LeftForTheNextRun(RunContext& run, const ReceivedPacket& packet, std::string_view why) {
    run.log.Line("Left " + packet.path() + " for the next run: " + std::string(why));
}

void InstallNodeList(RunContext& run, const std::string& path) {
    run.Step(JobStep::kExportOrNodeListTest);
    // Read byte by byte (as records of one byte): the node list becomes the packet's
    // bytes, a part record at its end included.
    std::optional<ReceivedPacket> packet = TakeReceivedPacket(run, path, 1, 2);
    if (!packet) return;
    run.Step(JobStep::kSendOrNodeListInstall);
    // The bytes read from the packet, never the name: what was checked is what is
    // installed. Written beside the node list and renamed over it, so the board is never
    // without one.
    ReplaceWithPieces(FilePath(run.config.ibbs_path, kNodeListName),
                      [&](std::string& piece) { return packet->NextRecords(piece); });
    if (packet->RemoveIfUnchanged() != ReceivedPacket::Removal::kRemoved) {
        LeftForTheNextRun(run, *packet, "it changed while it was installed");
    }
}

void MergeWallPacket(RunContext& run, const std::string& path, const RemovalSet& removed) {
    run.Step(JobStep::kWallPacketTest);
    std::optional<ReceivedPacket> packet = TakeReceivedPacket(run, path, QuoteRecord::kSize, 2);
    if (!packet) return;
    run.screen.Show(kNewCount, CountText(packet->settled_size(), QuoteRecord::kSize));

    std::optional<WallMerge> wall;
    std::optional<long> shown;  // the count on the screen: an unchanged one is not put again
    const WallReceipt receipt =
        ReceiveWallPacket(run, *packet,
                          {JobStep::kAutoTwit, JobStep::kWallMerge,
                           [&]() -> WallMerge& {
                               if (!wall) {
                                   wall.emplace(run.WallFile(kQuoteDatabaseName), std::string(),
                                                WallReading::kStreamed);
                               }
                               return *wall;
                           },
                           [&](const WallReceipt& r) {
                               if (shown == r.duplicates) return;
                               shown = r.duplicates;
                               run.screen.Progress(kDupesCount, NumberText(r.duplicates));
                           },
                           &removed});
    if (wall) wall->Close();
    run.screen.Settle();
    run.screen.Show(kMuralixCount, NumberText(receipt.added));
    run.log.Line("Skipped" + NumberText(receipt.duplicates) + " Duplicate Records");
    run.log.Line("Added" + NumberText(receipt.added) + " Records to MURALIX.DAT");
    LogSkippedRemoved(run, receipt.removed);
}

// The names of the list as the door compares a caller with them.
std::set<std::string> HeldNames(const std::string& list) {
    std::set<std::string> held;
    for (const std::string& line : SplitLines(ReadTextFile(list))) held.insert(NameKey(line));
    return held;
}

void MergeLockoutPacket(RunContext& run, const std::string& path) {
    run.Step(JobStep::kLockoutPacketTest);
    const std::string journal = run.LocalFile(kLockoutJournalName);
    const JobJournal stopped = JobJournal::Read(journal);
    const bool again = stopped.step == "lockout";
    std::optional<ReceivedPacket> packet = TakeReceivedPacket(run, path, LockoutRecord::kSize, 1);
    if (!packet) {
        if (again && !FileExists(path)) DeleteFile(journal);  // merged and removed before the stop
        return;
    }
    run.Step(JobStep::kLockoutMerge);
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
    // Only names the list does not hold yet: the co-ordinator sends its whole list every
    // time, and a board's list must not grow by it at every run.
    std::set<std::string> held = HeldNames(list);
    std::string lines, records;
    while (packet->NextRecords(records)) {
        for (std::size_t at = 0; at < records.size(); at += LockoutRecord::kSize) {
            // A CR or LF in the record must not add lines to the list: one record, one name.
            const std::string name = TrimRight(WithoutControls(
                LockoutRecord::Decode(std::string_view(records).substr(at, LockoutRecord::kSize))
                    .name));
            if (Trim(name).empty() || !held.insert(NameKey(name)).second) continue;
            lines += name;
            lines += "\r\n";
        }
    }
    if (!lines.empty()) AppendLockoutNames(list, lines);
    // Merged once: left in place, the same names would be appended at every run.
    if (packet->RemoveIfUnchanged() != ReceivedPacket::Removal::kRemoved) {
        LeftForTheNextRun(run, *packet, "it changed while it was read");
    }
    DeleteFile(journal);
}

}  // namespace

std::optional<ReceivedPacket> TakeReceivedPacket(RunContext& run, const std::string& path,
                                                 std::size_t record_length,
                                                 std::uint64_t min_bytes) {
    if (!LookAt(path)) return std::nullopt;
    std::optional<ReceivedPacket> packet;
    try {
        packet.emplace(path, record_length, &run.closer);
    } catch (const FileError& refused) {
        run.Refuse(std::string("Packet skipped: ") + refused.what());
        return std::nullopt;
    }
    if (!packet->Settle(run.settle_time)) {
        LeftForTheNextRun(run, *packet, "it is still being written");
        return std::nullopt;
    }
    if (packet->settled_size() >= min_bytes) return packet;
    // Absent by the packet rule: deleted, so no empty file stays.
    packet->RemoveIfUnchanged();
    return std::nullopt;
}

namespace {
// A wall packet is merged in pieces of about this size: one pass of the wall per piece,
// and the memory of one piece however long the packet is.
constexpr std::size_t kWallPieceBytes = std::size_t{8} << 20;
}  // namespace

void ReadSettledPacket(RunContext& run, ReceivedPacket& packet,
                       const std::function<void(std::string_view records)>& take,
                       const std::function<void()>& written, std::size_t piece_bytes,
                       PieceReading reading) {
    std::string records;
    std::string_view piece;
    for (;;) {
        if (reading == PieceReading::kMapped) {
            while (packet.NextPiece(piece, piece_bytes)) take(piece);
        } else {
            while (packet.NextRecords(records, piece_bytes)) take(records);
        }
        // On the files before the packet goes: stopped after, nothing is lost.
        written();
        switch (packet.RemoveIfUnchanged()) {
            case ReceivedPacket::Removal::kRemoved:
                return;
            case ReceivedPacket::Removal::kReplaced:
                LeftForTheNextRun(run, packet, "another file took its name while it was read");
                return;
            case ReceivedPacket::Removal::kGrew:
                if (!packet.Settle(run.settle_time)) {
                    LeftForTheNextRun(run, packet, "it is still being written");
                    return;
                }
                break;
        }
    }
}

WallReceipt ReceiveWallPacket(RunContext& run, ReceivedPacket& packet, const ReceiveSteps& steps) {
    WallReceipt receipt;
    WallMerge* wall = nullptr;
    // One record: the author's twit flag, then removed, duplicate or added; false when a
    // kept removal takes it.
    auto merge = [&](std::string_view records, std::size_t at, bool& prepared) {
        std::string_view bytes = records.substr(at, QuoteRecord::kSize);
        if (bytes[QuoteRecord::kAuthorTwittedOffset] != 'N') {
            run.Step(steps.twit);
            AutoTwit(run, QuoteRecord::Decode(bytes));
        }
        if (steps.merge) run.Step(*steps.merge);
        if (steps.removed != nullptr && steps.removed->Matches(bytes)) {
            ++receipt.removed;  // taken off every wall: neither added nor sent on
            return false;
        }
        if (wall == nullptr) {
            wall = &steps.open_wall();
            wall->Reserve(packet.settled_size() / QuoteRecord::kSize);
        }
        if (!prepared) {
            wall->Prepare(records.substr(at), packet.watch());
            prepared = true;
        }
        receipt.wall_before = wall->count();
        if (wall->Add(bytes)) {
            ++receipt.added;
        } else {
            ++receipt.duplicates;
        }
        return true;
    };
    // The screen is given the counts every few hundred records, and at the end of a
    // piece or a failure: a terminal shows them at most ten times a second anyway.
    constexpr std::size_t kShowEvery = 256;
    auto take = [&](std::string_view records) {
        bool prepared = false;
        std::size_t unshown = 0;
        auto show = [&] {
            if (unshown != 0) steps.progress(receipt);
            unshown = 0;
        };
        try {
            for (std::size_t at = 0; at < records.size(); at += QuoteRecord::kSize) {
                if (merge(records, at, prepared) && ++unshown == kShowEvery) show();
            }
        } catch (...) {
            try {
                show();
            } catch (...) {
                // The failure that stopped the merge is the one reported.
            }
            throw;
        }
        show();
    };
    ReadSettledPacket(
        run, packet, take,
        [&] {
            if (wall != nullptr) wall->Flush();
        },
        kWallPieceBytes, PieceReading::kMapped);
    return receipt;
}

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
