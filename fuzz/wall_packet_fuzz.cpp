// A wall packet received by a board ("MXL00003.TBO"): the inbound job merges it into the
// wall (duplicates skipped, twitted authors twitted here), then the door shows the wall
// and the maintenance run expires and packs it.
#include <cstddef>
#include <cstdint>

#include "common/records.hpp"
#include "common/wall_files.hpp"
#include "door/wall.hpp"
#include "fuzz/fuzz_support.hpp"
#include "ibbs/inbound.hpp"
#include "ibbs/packets.hpp"
#include "maint/quote_expiry.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mx;
    const test::TempDir& wall = test::FuzzWall();
    test::ResetFuzzWall();
    const std::string before = test::FuzzQuotes(6);
    const std::string packet = test::Bytes(data, size);
    wall.Write(kQuoteDatabaseName, before);
    wall.Write(kUserDatabaseName, test::FuzzUsers());
    wall.Write(ibbs::PacketName(ibbs::PacketKind::kWallToBoard, 3), packet);
    {
        test::FuzzIbbsRun inbound(false);
        ibbs::RunInbound(inbound.run);
    }
    const std::string merged = wall.Read(kQuoteDatabaseName);
    // Every new text added once, in packet order, after the wall's own lines.
    if (size >= 2) MX_FUZZ_CHECK(merged == before + test::ExpectedMerge(before, packet));

    test::FuzzVisit visit("Jane Doe", "MMMQ");
    test::DoorStep([&] { door::ShowWall(*visit.session); });
    test::FuzzMaintenance maintenance;
    maint::RunQuotePhase(maintenance.run);
    return 0;
}
