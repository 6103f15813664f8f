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
    const std::string before = test::FuzzQuotes(6);
    const std::string packet = test::Bytes(data, size);
    wall.Write(kQuoteDatabaseName, before);
    wall.Write(kUserDatabaseName, test::FuzzUsers());
    wall.Write(kNodeListName, test::FuzzNodeList());
    wall.Write(ibbs::PacketName(ibbs::PacketKind::kWallToCoordinator, 4), packet);
    {
        test::FuzzIbbsRun inbound(true);
        ibbs::RunCoordinatorInbound(inbound.run);
    }
    // The new texts go on the wall and into the queue, once each, in packet order.
    const std::string queued = wall.Read(kExportName);
    if (size >= 2) MX_FUZZ_CHECK(queued == test::ExpectedMerge(before, packet));
    MX_FUZZ_CHECK(wall.Read(kQuoteDatabaseName) == before + queued);
    {
        test::FuzzIbbsRun outbound(true);
        ibbs::RunCoordinatorOutbound(outbound.run);
    }
    // Board 5 gets what was queued.
    const std::string sent = wall.Read(ibbs::PacketName(ibbs::PacketKind::kWallToBoard, 5));
    MX_FUZZ_CHECK(sent == queued);
    return 0;
}
