// A wall packet from board 4 received by the co-ordinator ("MXL00004.TBI"): merged into
// its wall and its export queue, then sent on to every other board of its node list.
#include <cstddef>
#include <cstdint>

#include "common/records.hpp"
#include "common/wall_files.hpp"
#include "fuzz/fuzz_support.hpp"
#include "ibbs/coordinator.hpp"
#include "ibbs/packets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mx;
    const test::TempDir& wall = test::FuzzWall();
    test::ResetFuzzWall();
    wall.Write(kQuoteDatabaseName, test::FuzzQuotes(6));
    wall.Write(kUserDatabaseName, test::FuzzUsers());
    wall.Write(kNodeListName, test::FuzzNodeList());
    wall.Write(ibbs::PacketName(ibbs::PacketKind::kWallToCoordinator, 4), test::Bytes(data, size));
    {
        test::FuzzIbbsRun inbound(true);
        ibbs::RunCoordinatorInbound(inbound.run);
    }
    const std::string queued = wall.Read(kExportName);
    MX_FUZZ_CHECK(queued.size() % QuoteRecord::kSize == 0);
    MX_FUZZ_CHECK(wall.Read(kQuoteDatabaseName).size() == 6 * QuoteRecord::kSize + queued.size());
    {
        test::FuzzIbbsRun outbound(true);
        ibbs::RunCoordinatorOutbound(outbound.run);
    }
    // Board 5 gets what was queued; board 4 too (the co-ordinator sends every board all).
    const std::string sent = wall.Read(ibbs::PacketName(ibbs::PacketKind::kWallToBoard, 5));
    MX_FUZZ_CHECK(sent == queued);
    return 0;
}
