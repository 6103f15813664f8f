// "MX-MAINT.TWC": the door's notice of the days a twitted caller has left, then the
// maintenance run's user phase counting the entries down and cleaning the file up.
#include <cstddef>
#include <cstdint>

#include "common/records.hpp"
#include "common/wall_files.hpp"
#include "door/twit_screens.hpp"
#include "fuzz/fuzz_support.hpp"
#include "maint/user_expiry.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mx;
    const test::TempDir& wall = test::FuzzWall();
    test::ResetFuzzWall();
    wall.Write(kCountdownName, test::Bytes(data, size));
    wall.Write(kUserDatabaseName, test::FuzzUsers());

    test::FuzzVisit visit("Jane Doe");
    test::DoorStep([&] { door::ShowTwitNotice(*visit.session); });

    test::FuzzMaintenance maintenance;
    maint::RunUserPhase(maintenance.run);
    // What the clean-up leaves holds whole records, each with days left.
    if (maintenance.run.lockout_ended && wall.Exists(kCountdownName)) {
        const std::string left = wall.Read(kCountdownName);
        MX_FUZZ_CHECK(left.size() % TwitCountdownRecord::kSize == 0);
        for (std::size_t at = 0; at < left.size(); at += TwitCountdownRecord::kSize) {
            const auto entry =
                TwitCountdownRecord::Decode(left.substr(at, TwitCountdownRecord::kSize));
            MX_FUZZ_CHECK(entry.days_left >= 1);
        }
    }
    return 0;
}
