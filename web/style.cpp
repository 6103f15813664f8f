/*
 * Turns the 16 PC colours into CSS and picks a background on which each can be read. One palette
 * feeds both the numbered .f and .b classes and the luminances that ReadableBackground compares,
 * so a changed entry moves both together. The page writer puts these class names into its HTML, so
 * a renamed class must be renamed there too. The sheet is built on the first call and shared by
 * later ones.
 */
#include "web/style.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace mx::web {

namespace {

// The CGA palette: 0 black to 15 white, brown as the PC shows it.
constexpr std::string_view kPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

// The fixed rules; the numbered colour classes are appended after them. The "pre" white-space
// keeps the blanks that place a line in its columns. On narrow screens .g hides those blanks, and
// the margin of .a keeps the name apart from the text instead.
constexpr std::string_view kLayout =
    R"(/* The board's wall: the door's 80 by 25 screen, then every line in its PC colour. */
:root { color-scheme: dark; }
* { box-sizing: border-box; }
html { -webkit-text-size-adjust: 100%; text-size-adjust: 100%; }
body {
  margin: 0; padding: 1em 0; background: #000000; color: #aaaaaa;
  font-family: "DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace;
  font-size: min(16px, 2vw); line-height: 1.25;
}
header, main, footer { width: 80ch; max-width: 100%; margin: 0 auto; }
h1, h2, p { margin: 0; font-size: 1em; font-weight: bold; }
header { padding: 0 1ch 1em; }
h1 { color: #ffffff; font-size: 1.5em; }
.sub { color: #55ffff; font-weight: normal; }
.screen {
  width: 80ch; margin: 0 auto 1.25em; overflow: hidden;
  font-size: min(16px, 2vw); line-height: 1.17em;
}
.screen .r { display: block; height: 1.17em; white-space: pre; overflow: hidden; }
.screen .r span { display: inline-block; height: 100%; vertical-align: top; }
.wall { overflow-x: auto; padding: 1.25em 0; }
.l, .m { white-space: pre; min-height: 1.25em; }
.m { text-align: right; padding-right: 1ch; }
.post { margin: 0; }
.empty { text-align: center; font-weight: normal; }
.pages { text-align: center; padding: 1em 0; }
.twits { margin-top: 1em; padding: 1.25em 0; }
.twits h2 { text-align: center; font-weight: normal; padding-bottom: 1.25em; white-space: pre; }
.twits table { border-collapse: collapse; margin: 0 auto; width: 50ch; }
.twits td { padding: 0 1ch; }
.twits td.n { text-align: right; }
.twits .none { text-align: center; }
footer { padding: 1em 1ch; color: #aaaaaa; }
a { color: #55ffff; }
@media (max-width: 600px) {
  body { font-size: 15px; }
  header, main, footer { width: auto; margin: 0 0.5em; }
  .screen { margin: 0 auto 1.25em; }
  .l, .m { white-space: pre-wrap; overflow-wrap: anywhere; }
  .l { padding: 0 1ch; }
  .g { display: none; }
  .a { margin-right: 1ch; }
  .twits table { width: 100%; }
}
)";

// The relative luminance of an sRGB colour "#rrggbb".
double Luminance(std::string_view hex) {
    // Offsets 1, 3 and 5 skip the "#". For "55" the byte is 85, c is 0.333 and the linear value is
    // about 0.091.
    auto channel = [&](std::size_t at) {
        const double c = std::stoi(std::string(hex.substr(at, 2)), nullptr, 16) / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(1) + 0.7152 * channel(3) + 0.0722 * channel(5);
}

}  // namespace

// A number outside 0 to 15 gets entry 7, light grey, so the palette is never indexed past its
// ends.
std::string_view CssColour(int colour) {
    return kPalette[colour >= 0 && colour < 16 ? colour : 7];
}

double ContrastRatio(int colour, int other) {
    const double a = Luminance(CssColour(colour)), b = Luminance(CssColour(other));
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Dark grey (8) reaches about 2.8 on black and 3.2 on light grey, so it gets 7; magenta (5)
// reaches about 3.3 and 2.7, so it stays on black. A tie goes to black.
int ReadableBackground(int colour) {
    constexpr int kLightGrey = 7;
    return ContrastRatio(colour, kListBackground) >= ContrastRatio(colour, kLightGrey)
               ? kListBackground
               : kLightGrey;
}

std::string_view StyleSheet() {
    // Static, because the returned view points into this string and has to outlive the call.
    static const std::string sheet = [] {
        std::string css(kLayout);
        for (int c = 0; c < 16; ++c) {
            css += ".f" + std::to_string(c) + " { color: " + std::string(kPalette[c]) + "; }\n";
        }
        // Backgrounds 8 to 15 only come from a backdrop's bright-background codes.
        for (int c = 0; c < 16; ++c) {
            css += ".b" + std::to_string(c) + " { background-color: " + std::string(kPalette[c]) +
                   "; }\n";
        }
        css += ".m { color: " + std::string(kPalette[kBylineColour]) + "; }\n";
        return css;
    }();
    return sheet;
}

}  // namespace mx::web
