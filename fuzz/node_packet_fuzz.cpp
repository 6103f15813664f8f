// A node-list packet received by a board ("MXN00003.TBO"): installed as the compiled
// node list by the inbound job, then read as the co-ordinator reads it, sent on by its
// node-list job and used by its outbound job to address every board.
#include <cstddef>
#include <cstdint>

#include "common/records.hpp"
#include "common/wall_files.hpp"
#include "fuzz/fuzz_support.hpp"
#include "ibbs/coordinator.hpp"
#include "ibbs/distribution.hpp"
#include "ibbs/inbound.hpp"
#include "ibbs/job_error.hpp"
#include "ibbs/packets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mx;
    const test::TempDir& wall = test::FuzzWall();
    test::ResetFuzzWall();
    wall.Write(ibbs::PacketName(ibbs::PacketKind::kNodeList, 3), test::Bytes(data, size));
    wall.Write(kExportName, test::FuzzQuotes(2));
    {
        test::FuzzIbbsRun inbound(false);
        ibbs::RunInbound(inbound.run);
    }
    test::FuzzIbbsRun coordinator(true);
    const std::size_t nodes = ibbs::ReadNodeList(coordinator.run).size();
    MX_FUZZ_CHECK(nodes == (size < 2 ? 0 : size / NodeRecord::kSize));
    try {
        ibbs::RunNodeList(coordinator.run);
        ibbs::RunCoordinatorOutbound(coordinator.run);
    } catch (const ibbs::JobError&) {
        // A node number no packet name or message header can hold: the run stops there
        // with its step code.
    }
    return 0;
}
