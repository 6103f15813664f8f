#include "ibbs/outbound.hpp"

#include "common/wall_files.hpp"
#include "ibbs/journal.hpp"
#include "ibbs/removals.hpp"

namespace mx::ibbs {

void SendWallPacket(RunContext& run, PacketKind kind, long number, const Destination& to,
                    std::string_view records, const PrefixJournal& journal_prefix,
                    std::optional<std::uint64_t> recovered_prefix) {
    const std::string name = PacketName(kind, number);
    const std::string packet = run.SentPacketPath(name);
    const PreparedMessage message = run.netmail.Prepare(packet, to);
    const bool exists = FileExists(packet);
    const bool message_waits = exists && run.netmail.AttachPending(packet);
    // The tosser's copy not yet sent is overwritten by the next copy: still pending too.
    const bool pending = message_waits || (exists && run.netmail.CopyAwaitsMailer(name));
    std::uint64_t prefix = 0;
    if (recovered_prefix) {
        prefix = *recovered_prefix;
    } else {
        if (pending)
            prefix = CutRecordCount(FileSize(packet), QuoteRecord::kSize) * QuoteRecord::kSize;
        if (journal_prefix) journal_prefix(prefix);
    }
    WriteWallPacket(packet, prefix, records);
    // After a stop the message may be written already; one waiting carries the packet.
    if (!recovered_prefix || !message_waits) PostMessage(run, message);
}

namespace {

// Sends the collection file, journaled, and removes it and the journal.
void SendCollection(RunContext& run, PacketKind kind, const std::string& collection,
                    const std::string& journal,
                    std::optional<std::uint64_t> recovered_prefix = std::nullopt) {
    SendWallPacket(
        run, kind, run.config.own_node, RouteDestination(run.route_address),
        ReadWholeRecords(collection, QuoteRecord::kSize),
        [&journal](std::uint64_t prefix) {
            JobJournal{"send", {prefix}}.Write(journal);
        },
        recovered_prefix);
    DeleteFile(collection);
    DeleteFile(journal);
}

// Appends the held export file's whole records to the collection file cut back to
// length, then removes the held file: the same collection however often it is redone.
void Gather(const std::string& held, const std::string& collection, std::uint64_t length) {
    const std::string records = ReadWholeRecords(held, QuoteRecord::kSize);
    {
        RecordFile gathered(collection, QuoteRecord::kSize, RecordFile::Mode::kScratch);
        gathered.Truncate(length);
        if (!records.empty()) gathered.WriteMany(length / QuoteRecord::kSize + 1, records);
        gathered.Close();
    }
    DeleteFile(held);
}

}  // namespace

void SendQueue(RunContext& run, const OutboundQueue& names) {
    run.Step(JobStep::kExportOrNodeListTest);
    const std::string export_path = run.WallFile(names.queue);
    const std::string held = run.WallFile(names.held);
    const std::string collection = run.LocalFile(names.collection);
    const std::string journal = run.LocalFile(names.journal);
    const PacketKind kind = names.kind;

    // A run that stopped part way left its journal: finish what it was doing first.
    JobJournal stopped = JobJournal::Read(journal);
    if (stopped.step == "send") {
        run.Step(JobStep::kSendOrNodeListInstall);
        if (FileExists(collection)) {
            SendCollection(run, kind, collection, journal, stopped.Value(0));
        } else {
            DeleteFile(journal);  // it was sent and removed
        }
    } else if (stopped.step == "gather" && FileExists(held)) {
        run.Step(JobStep::kSendOrNodeListInstall);
        Gather(held, collection, stopped.Value(0));
    }
    run.Step(JobStep::kExportOrNodeListTest);
    const bool gathered_before = stopped.step == "gather" && FileExists(collection);

    RecordFile exports(export_path, QuoteRecord::kSize);
    // Held from the count to the move: a quote a door appends meanwhile waits and
    // lands in a new export file instead of being moved unsent.
    exports.Lock();
    const std::size_t count = exports.CutCount();
    if (count < 1) {
        exports.Close();
        if (gathered_before) {
            run.Step(JobStep::kSendOrNodeListInstall);
            SendCollection(run, kind, collection, journal);
        } else if (!stopped.step.empty()) {
            DeleteFile(journal);
        }
        return;
    }
    if (kind == PacketKind::kWallToCoordinator) {
        run.screen.Show(kMuralixCount, CountText(exports.Size(), QuoteRecord::kSize));
    }

    run.Step(JobStep::kSendOrNodeListInstall);
    // After the records a failed run left in the collection file: they were never sent.
    // The export file is moved aside in one step, so its records are in it or in the
    // held file, never in both ways at once.
    const std::uint64_t length =
        CutRecordCount(FileSize(collection), QuoteRecord::kSize) * QuoteRecord::kSize;
    JobJournal{"gather", {length}}.Write(journal);
    ReplaceFile(export_path, held);
    exports.Close();
    Gather(held, collection, length);
    SendCollection(run, kind, collection, journal);
}

void RunOutbound(RunContext& run) {
    LogStart(run, "MURALIX IBBS", " OUTBOUND ");
    run.screen.Mode(" OUTBOUND ", 34);
    SendQueue(run, kExportQueue);
    SendRemovals(run);
}

}  // namespace mx::ibbs
