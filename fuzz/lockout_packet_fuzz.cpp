// A lockout packet received by a board ("MXB00003.TBO"): its names appended to the
// lockout list by the inbound job, the door's lockout test against the list, and the
// list sent on again as the co-ordinator's lockout job does.
#include <cstddef>
#include <cstdint>

#include "common/records.hpp"
#include "common/text.hpp"
#include "common/wall_files.hpp"
#include "door/visit.hpp"
#include "fuzz/fuzz_support.hpp"
#include "ibbs/distribution.hpp"
#include "ibbs/inbound.hpp"
#include "ibbs/packets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mx;
    const test::TempDir& wall = test::FuzzWall();
    test::ResetFuzzWall();
    const std::string bytes = test::Bytes(data, size);
    wall.Write(ibbs::PacketName(ibbs::PacketKind::kLockout, 3), bytes);
    wall.Write(kLockoutListName, "Some One Else");  // no line end: the names must not join it
    wall.Write(kNodeListName, test::FuzzNodeList());
    {
        test::FuzzIbbsRun inbound(false);
        ibbs::RunInbound(inbound.run);
    }
    const std::string list = wall / kLockoutListName;
    MX_FUZZ_CHECK(door::IsLockedOut(list, "Some One Else"));
    door::IsLockedOut(list, "Jane Doe");
    {
        test::FuzzIbbsRun coordinator(true);
        ibbs::RunLockout(coordinator.run);
    }
    return 0;
}
