// The exact bytes each emulation sends for the screen operations.
#include "door/kit/emulation.hpp"

#include <gtest/gtest.h>

namespace mx::kit {
namespace {

// Mode 5 checks a value above the named ones: it selects AVATAR just as 2 does.
TEST(Emulation, GraphicsModesPickTheEmulation) {
    EXPECT_EQ(EmulationOf(0), Emulation::kPlain);
    EXPECT_EQ(EmulationOf(1), Emulation::kAnsi);
    EXPECT_EQ(EmulationOf(2), Emulation::kAvatar);
    EXPECT_EQ(EmulationOf(5), Emulation::kAvatar);
}

TEST(Emulation, EachEncoderSendsItsOwnBytes) {
    struct Case {
        Emulation emulation;
        std::string clear, colour, colour_after, move, right, back, reset;
    } const cases[] = {
        {Emulation::kPlain, "\x0c", "", "", "", "   ", "\b\b", ""},
        {Emulation::kAnsi, "\x1b[0m\x1b[2J\x1b[H", "\x1b[0;1;31;44m", "\x1b[0;32;44m", "\x1b[5;12H",
         "\x1b[3C", "\x1b[2D", "\x1b[0m"},
        {Emulation::kAvatar, "\x0c", "\x16\x01\x1c", "\x16\x01\x12", "\x16\x08\x05\x0c",
         "\x16\x06\x16\x06\x16\x06", "\b\b", "\x16\x01\x07"},
    };
    for (const Case& c : cases) {
        const Encoder& e = EncoderFor(c.emulation);
        const int n = static_cast<int>(c.emulation);
        EXPECT_EQ(e.ClearScreen(), c.clear) << n;
        // The last two arguments are the colours already in force, and -1 means not known, so both
        // are sent in full. Colour 12 is bright plus 4, which ANSI writes as 1;31; AVATAR packs
        // the pair into one attribute byte, 1 * 16 + 12 = 0x1c.
        EXPECT_EQ(e.Colour(12, 1, -1, -1), c.colour) << n;
        EXPECT_EQ(e.Colour(2, 1, 12, 1), c.colour_after) << n << ": bright to dark";
        EXPECT_EQ(e.MoveCursor(5, 12), c.move) << n;
        EXPECT_EQ(e.CursorRight(3), c.right) << n;
        EXPECT_EQ(e.CursorBack(2), c.back) << n;
        EXPECT_EQ(e.ResetColours(), c.reset) << n;
    }
    // ANSI sends only what changed
    const Encoder& ansi = EncoderFor(Emulation::kAnsi);
    // Colours 14 and 6 differ just in the bright bit (6 + 8), so bold alone is enough.
    EXPECT_EQ(ansi.Colour(14, 1, 6, 1), "\x1b[1m");
    // Neither colour is bright, so no reset is needed before 36;40.
    EXPECT_EQ(ansi.Colour(3, 0, 2, 1), "\x1b[36;40m");
}

}  // namespace
}  // namespace mx::kit
