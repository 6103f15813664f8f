// "MURALIX.CFG": loaded as the door, the setup utility and the inter-BBS processor load
// it, then used: the door's title, new-caller notice, wall and goodbye drawn from its
// values, the configuration editor's screen, the addresses taken apart.
#include <cstddef>
#include <cstdint>

#include "common/address.hpp"
#include "common/config.hpp"
#include "common/wall_files.hpp"
#include "door/visit.hpp"
#include "door/wall.hpp"
#include "fuzz/fuzz_support.hpp"
#include "setup/keyboard.hpp"
#include "setup/tools.hpp"
#include "tests/support/fixed_clock.hpp"

namespace {

using namespace mx;

// Two lines on the wall, so its drawing follows the configured backdrop and names.
void PutQuotes(const test::TempDir& wall) {
    QuoteRecord quote;
    quote.text = "Hello from the fuzz board";
    quote.colour = 14;
    quote.posted_by = "Ann Other";
    quote.posted_at = "Far Board";
    quote.posted_on = "03-01-1998";
    std::string bytes = quote.Encode();
    quote.text = "and a second line";
    quote.continuation = 'Y';
    bytes += quote.Encode();
    wall.Write(kQuoteDatabaseName, bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const test::TempDir& wall = test::FuzzWall();
    test::ResetFuzzWall();
    wall.Write(kWallConfigName, test::Bytes(data, size));
    PutQuotes(wall);

    ConfigRecord config;
    try {
        config = LoadConfig(wall / kWallConfigName);
    } catch (const ConfigError&) {
        return 0;  // too short: every program refuses it with the reason
    }
    DeriveOwnNumbers(config);
    ParseAddress(config.route_address);

    // The door: the settings it takes, and the screens drawn from them. The log is not
    // opened: its directory is the configuration's, anywhere on this machine.
    {
        test::FuzzVisit visit("Jane Doe", "\r\rQ");
        door::Session& session = *visit.session;
        MX_FUZZ_CHECK(session.settings.backdrop_number >= 1 &&
                      session.settings.backdrop_number <= 5);
        test::DoorStep([&] {
            door::ShowTitle(session);
            door::ShowNewUserNotice(session);
            door::ShowWall(session);
        });
    }

    // The setup utility's editor shows every field; with no key to read it ends.
    test::FuzzConsole console;
    const FixedClock clock(test::FuzzToday());
    setup::ToolContext tools{console.console, clock, wall.path()};
    try {
        setup::RunConfigEditor(tools);
    } catch (const setup::KeyboardClosed&) {
    }
    return 0;
}
