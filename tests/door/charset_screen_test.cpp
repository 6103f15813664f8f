// The door's screens for a caller on a UTF-8 terminal: the same visit sent as UTF-8 and
// shown by a UTF-8 terminal looks, cell for cell, as the CP437 stream looks on a CP437
// screen; what the caller types in UTF-8 is stored as CP437.
#include "tests/door/door_fixture.hpp"

namespace mx::door {
namespace {

class CharsetScreenTest : public DoorTest {
  protected:
    // A visit: Enter at the title, Add, a one-liner, colour 5, Save, and the carrier
    // drops at the wall that shows the new line.
    std::unique_ptr<mx::test::TestKit> Visit(kit::Charset charset, const std::string& line) {
        dir.Write("MURALIX.CFG", config.Encode());
        auto k = std::make_unique<mx::test::TestKit>("Jo Smith", 1, charset);
        k->Type("\rA" + line + "\r5S");
        EXPECT_THROW(RunVisit(*k, clock, dir.path()), kit::DoorExit);
        return k;
    }
};

void ExpectSameCells(const mx::test::VtScreen& cp437, const mx::test::VtScreen& utf8,
                     const char* what) {
    int differences = 0;
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const bool same = cp437.CodePoint(row, column) == utf8.CodePoint(row, column) &&
                              cp437.Foreground(row, column) == utf8.Foreground(row, column) &&
                              cp437.Background(row, column) == utf8.Background(row, column);
            if (!same && ++differences <= 5)
                ADD_FAILURE() << what << ": row " << row << ", column " << column << " differs\n"
                              << cp437.Dump() << utf8.Dump();
        }
    }
    EXPECT_EQ(cp437.CursorRow(), utf8.CursorRow()) << what;
    EXPECT_EQ(cp437.CursorColumn(), utf8.CursorColumn()) << what;
}

TEST_F(CharsetScreenTest, TitleWallAndEntryLookTheSameOnAUtf8Terminal) {
    AddQuote("Box \xDA\xC4\xBF and shade \xB0\xB1\xB2 from afar", 11);
    const auto cp437 = Visit(kit::Charset::kCp437, "Caf\x82 cr\x8Ame");
    dir.Write("MURALIX.DAT", "");
    AddQuote("Box \xDA\xC4\xBF and shade \xB0\xB1\xB2 from afar", 11);
    dir.Write("PLAYER.DAT", "");
    const auto utf8 = Visit(kit::Charset::kUtf8, "Caf\xc3\xa9 cr\xc3\xa8me");

    // the line was stored as the CP437 bytes in both visits
    ASSERT_EQ(Quotes().size(), 2u);
    EXPECT_EQ(mx::TrimRight(Quotes()[1].text), "Caf\x82 cr\x8Ame");
    EXPECT_NE(utf8->output, cp437->output);  // the bytes differ, the screens do not

    // title, wall, entry screen, and the wall again with the new line: each as it stood
    // before the next clear screen, and the last as the visit left it
    const char* const kScreens[] = {"title", "wall", "entry screen", "wall with the new line"};
    ASSERT_EQ(cp437->clears.size(), 4u);
    ASSERT_EQ(utf8->clears.size(), 4u);
    for (std::size_t n = 1; n <= 4; ++n) {
        mx::test::VtScreen cp437_screen, utf8_screen;
        cp437_screen.Feed(cp437->output.substr(0, n < 4 ? cp437->clears[n] : std::string::npos));
        utf8_screen.FeedUtf8(utf8->output.substr(0, n < 4 ? utf8->clears[n] : std::string::npos));
        ExpectSameCells(cp437_screen, utf8_screen, kScreens[n - 1]);
    }
}

}  // namespace
}  // namespace mx::door
