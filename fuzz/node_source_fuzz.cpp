// "MXL-NODE.LST": compiled by the setup utility's node-list compiler into
// "MXL-NODE.DAT", which is then read back record by record.
#include <cstddef>
#include <cstdint>

#include "common/files.hpp"
#include "common/records.hpp"
#include "common/wall_files.hpp"
#include "fuzz/fuzz_support.hpp"
#include "setup/keyboard.hpp"
#include "setup/nodelist_compiler.hpp"
#include "setup/tools.hpp"
#include "tests/support/fixed_clock.hpp"

// Entries are counted from the same bytes the compiler reads from disk, which gives a limit to
// hold its output against.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mx;
    const test::TempDir& wall = test::FuzzWall();
    test::ResetFuzzWall();
    const std::string bytes = test::Bytes(data, size);
    wall.Write(kNodeSourceName, bytes);

    std::size_t blank_lines = 0;
    const std::size_t entries = setup::ReadNodeEntries(bytes, blank_lines).size();

    test::FuzzConsole console;
    const FixedClock clock(test::FuzzToday());
    setup::ToolContext tools{console.console, clock, wall.path()};
    // Running out of keys is an accepted end, and the checks below still apply to whatever list is
    // there.
    try {
        setup::RunNodelistCompiler(tools);
    } catch (const setup::KeyboardClosed&) {
    }
    const std::string compiled = wall.Read(kNodeListName);
    MX_FUZZ_CHECK(compiled.size() % NodeRecord::kSize == 0);
    // An upper limit, not an equality: three entries may give three records or fewer, but never
    // four.
    MX_FUZZ_CHECK(compiled.size() / NodeRecord::kSize <= entries);
    for (std::size_t at = 0; at < compiled.size(); at += NodeRecord::kSize) {
        const NodeRecord node = NodeRecord::Decode(compiled.substr(at, NodeRecord::kSize));
        // Decoding and encoding again must give back the same bytes, so a field that loses or
        // alters anything on the way shows up here.
        MX_FUZZ_CHECK(node.Encode() == compiled.substr(at, NodeRecord::kSize));
    }
    return 0;
}
