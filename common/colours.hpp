// The 16 PC text colours (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown,
// 7 light grey; 8 to 15 their bright forms) against ANSI's colour order, which has red
// and blue (and cyan and brown) the other way round. scripts/make-screens reads the
// table from this file, so keep it on one line.
#pragma once

namespace mx {

// The ANSI colour (30 + n foreground, 40 + n background) of PC colour 0-7. The swap is
// its own inverse: the same table turns an ANSI colour back into the PC one.
inline constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The ANSI colour index 0-7 of a PC colour 0-15 (bright colours share their base's).
constexpr int AnsiColour(int pc_colour) {
    return kPcToAnsi[pc_colour & 7];
}

}  // namespace mx
