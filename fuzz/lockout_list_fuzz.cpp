// "MURALIX.BUS": the door's test of a caller against the lockout list, for callers the
// list does not hold and for every name it does.
#include <cstddef>
#include <cstdint>

#include "common/files.hpp"
#include "common/text.hpp"
#include "common/wall_files.hpp"
#include "door/visit.hpp"
#include "fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mx;
    const test::TempDir& wall = test::FuzzWall();
    const std::string bytes = test::Bytes(data, size);
    const std::string path = wall.Write(kLockoutListName, bytes);
    door::IsLockedOut(path, "Jane Doe");
    door::IsLockedOut(path, "");
    for (const std::string& line : SplitLines(bytes)) {
        const std::string name = TrimRight(line);
        if (name.empty()) continue;
        MX_FUZZ_CHECK(door::IsLockedOut(path, name));
        MX_FUZZ_CHECK(door::IsLockedOut(path, Upper(name)));
    }
    return 0;
}
