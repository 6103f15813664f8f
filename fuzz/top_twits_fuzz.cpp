// "MURALIX.TTT": the door's list of the top twits, drawn from the file as it stands,
// then again after the maintenance run rebuilt it beside the old file.
#include <cstddef>
#include <cstdint>

#include "common/wall_files.hpp"
#include "door/twit_screens.hpp"
#include "fuzz/fuzz_support.hpp"
#include "maint/top_twits.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mx;
    const test::TempDir& wall = test::FuzzWall();
    test::ResetFuzzWall();
    wall.Write(kTopTwitsName, test::Bytes(data, size));
    wall.Write(kUserDatabaseName, test::FuzzUsers());

    test::FuzzVisit before("Jane Doe", "\r");
    test::DoorStep([&] { door::ShowTopTwits(*before.session); });

    maint::RebuildTopTwits(wall / kUserDatabaseName, wall / kTopTwitsName,
                           wall / kTopTwitsScratchName);
    test::FuzzVisit after("Jane Doe", "\r");
    test::DoorStep([&] { door::ShowTopTwits(*after.session); });
    return 0;
}
