// The screen block atop index.html against the door itself: the door shows its first wall
// page to a scripted caller, libvterm takes the bytes as the caller's terminal, and the
// page's block must hold the same character and colours in every one of the 2000 cells,
// for each backdrop.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "door/wall.hpp"
#include "tests/door/door_fixture.hpp"
#include "tests/web/web_wall.hpp"
#include "web/site.hpp"

namespace mx::web {
namespace {

class ScreenBlockTest : public door::DoorTest {
  protected:
    // The door's first wall page, and the page's block, for the wall as it stands.
    void Compare(int backdrop, const std::string& label) {
        config.backdrop_number = static_cast<std::int16_t>(backdrop);
        Start();
        kit->Type("Q");
        ExpectExit([&] { door::ShowWall(*session); });
        const mx::test::VtScreen& door = ScreenBeforeClear(-1);

        const std::string out = dir / "out";
        std::filesystem::create_directories(out);
        Options options;
        options.out_dir = out;
        WriteSite(dir.path(), options, clock);
        const auto cells = test::ScreenCells(dir.Read("out/index.html"));
        ASSERT_EQ(cells.size(), 25u) << label;

        std::ostringstream differences;
        int count = 0;
        for (int r = 1; r <= 25; ++r) {
            ASSERT_EQ(cells[r - 1].size(), 80u) << label << " row " << r;
            for (int c = 1; c <= 80; ++c) {
                const test::ShownCell expected{door.CodePoint(r, c), door.Foreground(r, c),
                                               door.Background(r, c)};
                const test::ShownCell& shown = cells[r - 1][c - 1];
                if (shown == expected) continue;
                if (++count <= 10) {
                    differences << " (" << r << "," << c << "): door U+" << std::hex
                                << static_cast<unsigned>(expected.character) << std::dec << " "
                                << expected.foreground << "/" << expected.background << ", page U+"
                                << std::hex << static_cast<unsigned>(shown.character) << std::dec
                                << " " << shown.foreground << "/" << shown.background;
                }
            }
        }
        EXPECT_EQ(count, 0) << label << ":" << differences.str() << "\n" << door.Dump();
    }
};

TEST_F(ScreenBlockTest, EqualsTheDoorsFirstWallPageCellForCellOnEveryBackdrop) {
    // A short wall: names, a post of three lines, odd bytes and colours, More disabled.
    AddQuote("The oldest line, nearly off the page", 9, "Solo");
    AddQuote("this wall is new.", 13, "Mary Jane Watson", 'Y');
    AddQuote("violets are blue,", 13, "Mary Jane Watson", 'Y');
    AddQuote("Roses are red,", 13, "Mary Jane Watson");
    AddQuote(std::string(60, '\xdb'), 14, "Bartholomew-Fitzgerald-Smythe Jones");
    AddQuote("esc \x1b[2J bell \x07 del \x7f ff \xff end", 42, "Ctl Bytes");
    AddQuote("<b>&amp;</b> \"quoted\" 'too'", 10, "<img src=x>");
    for (int backdrop = 1; backdrop <= 5; ++backdrop) {
        Compare(backdrop, "short wall, backdrop " + std::to_string(backdrop));
    }
    // A wall longer than a page: 19 lines shown, More enabled.
    for (int i = 0; i < 20; ++i) AddQuote("filler line " + std::to_string(i), 8 + i % 8, "Fill Er");
    for (int backdrop = 1; backdrop <= 5; ++backdrop) {
        Compare(backdrop, "long wall, backdrop " + std::to_string(backdrop));
    }
}

TEST_F(ScreenBlockTest, AnEmptyWallIsTheBackdropAndTheMenu) {
    for (int backdrop : {1, 3}) Compare(backdrop, "empty, backdrop " + std::to_string(backdrop));
}

}  // namespace
}  // namespace mx::web
