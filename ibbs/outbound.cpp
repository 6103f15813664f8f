#include "ibbs/outbound.hpp"

#include "common/wall_files.hpp"
#include "ibbs/coordinator.hpp"

namespace mx::ibbs {

void SendWallPacket(RunContext& run, PacketKind kind, long number, const Destination& to,
                    const std::string& collection_path) {
    const std::string packet = AttachablePath(run.config.data_path, PacketName(kind, number));
    const PreparedMessage message = PrepareMessage(run, packet, to);
    const bool extend = FileExists(packet) && AttachPending(run.netmail.directory(), packet);
    WriteWallPacket(packet, ReadWholeRecords(collection_path, QuoteRecord::kSize), extend);
    PostMessage(run, message);
}

void RunOutbound(RunContext& run) {
    run.netmail.Scan();
    if (run.coordinator) {
        RunCoordinatorOutbound(run);
        return;
    }
    LogStart(run, "MURALIX IBBS", " OUTBOUND ");
    run.screen.Mode(" OUTBOUND ", 34);

    run.Step("ERROR:003");
    const std::string export_path = run.WallFile(kExportName);
    RecordFile exports(export_path, QuoteRecord::kSize);
    // Held from the count to the removal: a quote a door appends meanwhile waits and
    // lands in a new export file instead of being deleted unsent.
    exports.Lock();
    const std::size_t count = exports.CutCount();
    if (count < 1) {
        exports.Close();
        return;
    }
    run.screen.Show(kMuralixCount, CountText(exports.Size(), QuoteRecord::kSize));
    std::string records;
    exports.ReadMany(1, count, records);

    run.Step("ERROR:004");
    // After the records a failed run left in the collection file: they were never sent.
    const std::string collection = run.LocalFile(kCollectionName);
    {
        RecordFile gathered(collection, QuoteRecord::kSize);
        gathered.WriteMany(gathered.CutCount() + 1, records);
        gathered.Close();
    }
    DeleteFile(export_path);
    exports.Close();

    SendWallPacket(run, PacketKind::kWallToCoordinator, run.config.own_node,
                   RouteDestination(run.route_address), collection);
    DeleteFile(collection);
}

}  // namespace mx::ibbs
