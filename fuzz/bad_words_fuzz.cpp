// "MURALIX.BAD": read as the door reads it, then every entry put to a line about to be
// saved: sample lines, and each entry's own text (which must be masked).
#include <cstddef>
#include <cstdint>

#include "common/text.hpp"
#include "common/wall_files.hpp"
#include "door/filter.hpp"
#include "fuzz/fuzz_support.hpp"

namespace {

using namespace mx;

constexpr std::string_view kLines[] = {
    "Hello there, this is a clean line of graffiti",
    "darn it all, heck and darn",
    "",
    "A",
    "x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x",
};

void Mask(std::string line, const std::vector<std::string>& entries) {
    const std::size_t length = line.size();
    door::MaskBadWords(line, entries);
    MX_FUZZ_CHECK(line.size() == length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const test::TempDir& wall = test::FuzzWall();
    const std::string path = wall.Write(kBadWordListName, test::Bytes(data, size));
    const std::vector<std::string> entries = door::ReadBadWords(path);
    for (std::string_view line : kLines) Mask(std::string(line), entries);
    for (const std::string& entry : entries) {
        MX_FUZZ_CHECK(!Trim(entry).empty());
        // A line as typed is at most 60 characters.
        std::string line = TrimRight(entry).substr(0, 60);
        const bool whole = TrimRight(entry).size() <= 60;
        const int hits = door::MaskBadWords(line, entries);
        if (whole) MX_FUZZ_CHECK(hits >= 1);
    }
    return 0;
}
