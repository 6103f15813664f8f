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
    wall.Write(kQuoteDatabaseName, test::FuzzQuotes(6));
    wall.Write(kUserDatabaseName, test::FuzzUsers());
    wall.Write(ibbs::PacketName(ibbs::PacketKind::kWallToBoard, 3), test::Bytes(data, size));
    {
        test::FuzzIbbsRun inbound(false);
        ibbs::RunInbound(inbound.run);
    }
    const std::string merged = wall.Read(kQuoteDatabaseName);
    MX_FUZZ_CHECK(merged.size() % QuoteRecord::kSize == 0);
    MX_FUZZ_CHECK(merged.size() <= 6 * QuoteRecord::kSize + size);

    test::FuzzVisit visit("Jane Doe", "MMMQ");
    test::DoorStep([&] { door::ShowWall(*visit.session); });
    test::FuzzMaintenance maintenance;
    maint::RunQuotePhase(maintenance.run);
    return 0;
}
