// "style.css": the page's only style, the 16 PC colours, the door's 80 by 25 screen and
// the list of lines that reflows on a phone. No outside fonts or files: the screen's box
// and block characters come from DejaVu Sans Mono (Debian's fonts-dejavu-core).
#pragma once

#include <string_view>

namespace mx::web {

// The PC colour as CSS: "#rrggbb".
std::string_view CssColour(int colour);

// The contrast ratio of two PC colours as the web measures it, from 1 (the same) to 21
// (black and white): the relative luminances of their sRGB values, each plus 0.05, the
// lighter over the darker.
double ContrastRatio(int colour, int other);

// The list of lines stands on black; a line's text in one of the colours too dark for
// black (black, blue, red, dark grey) stands on light grey instead, so every one of the
// 16 colours has at least 3:1 against what it is drawn on.
inline constexpr int kListBackground = 0;
int ReadableBackground(int colour);
// The byline under each post: light grey on the list's black.
inline constexpr int kBylineColour = 7;

// The whole stylesheet.
std::string_view StyleSheet();

}  // namespace mx::web
