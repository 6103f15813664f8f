// A drop file of one kind (MURALIX_DROP_FILE, the file name the BBS writes): read as
// the kit reads it, then the caller's facts put to work as the kit and the door use
// them (the --debug dump, the caller's line and emulation, the time limit, the user
// record the door finds or makes for the name).
#include <cstddef>
#include <cstdint>

#include "common/user_file.hpp"
#include "common/wall_files.hpp"
#include "door/kit/drop_file.hpp"
#include "door/kit/kit.hpp"
#include "fuzz/fuzz_support.hpp"
#include "tests/support/fixed_clock.hpp"

#define MX_TEXT(x) #x
#define MX_NAME(x) MX_TEXT(x)

namespace {

using namespace mx;

void UseCaller(kit::CallerInfo caller) {
    std::string dump;
    for (const auto& [name, value] : caller.fields) dump += name + " = \"" + value + "\"\n";
    for (const std::string& warning : caller.warnings) dump += "warning: " + warning + "\n";
    MX_FUZZ_CHECK(!caller.caller_name.empty());
    MX_FUZZ_CHECK(caller.graphics_mode >= 0 && caller.graphics_mode <= 2);
    MX_FUZZ_CHECK(caller.minutes_left >= 1 && caller.minutes_left <= kit::kMaxMinutes);
    // The socket a DOOR32.SYS names is not this program's: the caller comes on a script.
    caller.line = kit::LineKind::kStdio;
    auto line = std::make_unique<test::ScriptLine>("\r");
    test::ScriptLine& script = *line;
    kit::Kit door_kit(std::move(caller), std::move(line), std::make_unique<test::ManualClock>(),
                      kit::KitOptions{});
    door_kit.SetColour(15, 1);
    door_kit.MoveCursor(2, 1);
    door_kit.SendLine(door_kit.CentreText(door_kit.CallerName()));
    door_kit.PollKey();
    MX_FUZZ_CHECK(!script.output().empty());

    // The door's look-up of the caller in a fresh user database.
    test::ResetFuzzWall();
    const std::string users = test::FuzzWall() / kUserDatabaseName;
    const FixedClock clock(test::FuzzToday());
    const FoundUser made = FindOrCreateUser(users, door_kit.CallerName(), clock);
    MX_FUZZ_CHECK(made.created && made.number == 1);
    const FoundUser found = FindOrCreateUser(users, door_kit.CallerName(), clock);
    MX_FUZZ_CHECK(!found.created && found.number == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kit::CallerInfo caller;
    try {
        caller =
            kit::ParseDropFile("/bbs/node1/" MX_NAME(MURALIX_DROP_FILE), test::Bytes(data, size));
        kit::ResolveSerialPort(caller, true);
    } catch (const kit::DropFileError&) {
        return 0;  // a broken drop file is refused with its reason: the kit's answer
    }
    UseCaller(std::move(caller));
    return 0;
}
