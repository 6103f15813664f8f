// The web's terminal model against libvterm: the same bytes fed to both leave the same
// characters and colours in every cell; and what libvterm's cells do not show (reverse
// video) or what a hostile screen file may hold.
#include "web/cell_screen.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "common/cp437.hpp"
#include "tests/support/vt_screen.hpp"

namespace mx::web {
namespace {

// The cells where the two screens differ, as text ("" when none).
std::string Differences(const CellScreen& ours, const mx::test::VtScreen& vt) {
    std::ostringstream out;
    int shown = 0;
    for (int r = 1; r <= CellScreen::kRows; ++r) {
        for (int c = 1; c <= CellScreen::kColumns; ++c) {
            const CellScreen::Cell& cell = ours.At(r, c);
            const char32_t ch = Cp437CodePoint(cell.byte) == 0 ? U' ' : Cp437CodePoint(cell.byte);
            if (ch == vt.CodePoint(r, c) && cell.foreground == vt.Foreground(r, c) &&
                cell.background == vt.Background(r, c)) {
                continue;
            }
            if (++shown > 5) return out.str() + " ...";
            out << " (" << r << "," << c << ") ours '" << cell.byte << "' " << cell.foreground
                << "/" << cell.background << ", libvterm " << vt.Foreground(r, c) << "/"
                << vt.Background(r, c);
        }
    }
    return out.str();
}

TEST(CellScreen, LeavesEveryCellAsLibvtermDoes) {
    const std::string full_row(80, '\xdb');
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"text, CR and LF", "one\r\ntwo\nthree\rT"},
        {"cursor moves", "\x1b[5;10Hx\x1b[2Ay\x1b[3Bz\x1b[4Cw\x1b[20Dv\x1b[Hh\x1b[;5Hs\x1b[0;0Ho"},
        {"moves clamped at the edges", "\x1b[99;99Hx\x1b[99Ay\x1b[99Dz\x1b[99Bw\x1b[99Cv"},
        {"column and row only", "\x1b[7Gc\x1b[4dr\x1b[2Ee\x1b[Ff"},
        {"colours and brightness", "\x1b[1;33;44mA\x1b[22mB\x1b[0mC\x1b[31;1mD\x1b[39mE\x1b[49mF"},
        {"bright codes", "\x1b[93mA\x1b[104mB\x1b[37mC\x1b[0;95;41mD"},
        {"blink is steady", "\x1b[5;36;42mX\x1b[25mY"},
        {"erase the screen in the pen's background", "abc\x1b[0;37;46m\x1b[2Jx"},
        {"erase parts", "\x1b[44m" + std::string(200, 'q') + "\x1b[2;10H\x1b[0J\x1b[1;5H\x1b[1K"},
        {"erase lines", "\x1b[42m" + std::string(240, 'k') +
                            "\x1b[1;40H\x1b[K\x1b[2;40H\x1b[1K"
                            "\x1b[3;3H\x1b[2K"},
        {"erase characters", "\x1b[45mabcdefghij\x1b[1;3H\x1b[4X"},
        {"the last column wraps only with the next character", full_row + "\x1b[2;1Hnext"},
        {"a full row then more", "\x1b[1;31m" + full_row + "wrapped"},
        {"a CR after the last column", full_row + "\rstart"},
        {"scrolling at the bottom", "\x1b[44m\x1b[25;1Hbottom\nbelow\r\n\x1b[33mlast"},
        {"tabs", "a\tb\tc\x1b[1;75H\td"},
        {"backspace", "abc\b\bX\x1b[1;1H\bY"},
        {"save and restore",
         "\x1b[3;3Hs\x1b"
         "7\x1b[20;20H\x1b"
         "8T"},
        {"controls that draw nothing", std::string("a\x07\x01\x7f\x1a"
                                                   "b\x0e\x0f",
                                                   8) +
                                           "c"},
        {"CP437 bytes", "\xb0\xb1\xb2\xdb\xdc\xdf\xc4\xb3\xfa\xff\x80\x9b"},
        {"private modes and unknown sequences", "\x1b[?7h\x1b[?25lx\x1b[=5hy\x1b[5nz"},
        {"a CR and an ESC inside a sequence", "ab\x1b[3\r1mX\x1b[2\x1b[4;4Hy"},
        {"a sequence with an intermediate", "\x1b[1 qa\x1b(Bb"},
        {"colours out of range", "\x1b[0;99mB\x1b[1000mC\x1b[0;58mD"},
    };
    for (const auto& c : cases) {
        CellScreen ours;
        ours.Feed(c.bytes);
        mx::test::VtScreen vt;
        vt.Feed(c.bytes);
        EXPECT_EQ(Differences(ours, vt), "") << c.what << "\n" << vt.Dump();
    }
}

TEST(CellScreen, ASequenceCutBetweenTwoFeedsActsAsOne) {
    const std::string bytes = "\x1b[0;1;33;44m\x1b[12;34Hsplit\x1b[2;2H\x1b[Kx";
    CellScreen whole;
    whole.Feed(bytes);
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
        CellScreen parts;
        parts.Feed(bytes.substr(0, cut));
        parts.Feed(bytes.substr(cut));
        for (int r = 1; r <= 25; ++r) {
            for (int col = 1; col <= 80; ++col) {
                ASSERT_EQ(parts.At(r, col), whole.At(r, col)) << cut << " " << r << "," << col;
            }
        }
    }
}

// ANSI.SYS's save and restore, which BBS screens use and libvterm does not know.
TEST(CellScreen, SavesAndRestoresTheCursorAsAPcTerminalDoes) {
    CellScreen s;
    s.Feed("\x1b[3;3Hs\x1b[s\x1b[10;10Hm\x1b[uR");
    EXPECT_EQ(s.At(3, 4).byte, 'R');
    EXPECT_EQ(s.At(10, 11).byte, ' ');
}

TEST(CellScreen, ReverseVideoSwapsTheColoursOfWhatIsDrawn) {
    CellScreen s;
    s.Feed("\x1b[1;33;44mN\x1b[7mR\x1b[27mN");
    EXPECT_EQ(s.At(1, 1), (CellScreen::Cell{'N', 14, 1}));
    EXPECT_EQ(s.At(1, 2), (CellScreen::Cell{'R', 1, 14}));
    EXPECT_EQ(s.At(1, 3), (CellScreen::Cell{'N', 14, 1}));
}

TEST(CellScreen, AHostileScreenStaysOnItsCells) {
    CellScreen s;
    // A parameter list far too long, numbers far too big, an endless run of text.
    s.Feed("\x1b[" + std::string(10000, '1') + "mA");
    s.Feed("\x1b[" + std::string(5000, ';') + "HB");
    s.Feed("\x1b[99999999999999999999;99999999999999999999HC");
    s.Feed("\x1b[H" + std::string(100000, 'z') + "end");  // 1250 rows, then a wrap
    EXPECT_EQ(s.At(25, 1).byte, 'e');
    EXPECT_EQ(s.At(25, 3).byte, 'd');
    // A character inside a sequence ends it unread and is shown.
    s.Feed("\x1b[1;1H\x1b[1\xb0;2Hz");
    EXPECT_EQ(s.At(1, 1).byte, 0xb0);
    EXPECT_EQ(s.At(1, 5).byte, 'z');
    // Text put past the right edge is dropped, before the left edge skipped.
    CellScreen put;
    put.Put(3, 78, 15, 1, "abcdef");
    put.Put(4, -2, 15, 1, "xyzw");
    put.Put(26, 1, 15, 1, "off");
    EXPECT_EQ(put.At(3, 80), (CellScreen::Cell{'c', 15, 1}));
    EXPECT_EQ(put.At(4, 1), (CellScreen::Cell{'w', 15, 1}));
    EXPECT_EQ(put.At(4, 2), CellScreen::Cell{});
}

}  // namespace
}  // namespace mx::web
