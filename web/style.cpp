#include "web/style.hpp"

#include <string>

namespace mx::web {

namespace {

// The CGA palette: 0 black to 15 white, brown as the PC shows it.
constexpr std::string_view kPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

constexpr std::string_view kLayout =
    R"(/* The board's wall: an 80-column PC screen in its 16 colours. */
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
.wall { overflow-x: auto; padding: 1.25em 0; }
.l, .m { white-space: pre; min-height: 1.25em; }
.m { text-align: right; padding-right: 1ch; color: #000000; }
.post { margin: 0; }
.empty { text-align: center; color: #000000; font-weight: normal; }
.pages { text-align: center; padding: 1em 0; }
.twits { margin-top: 1em; padding: 1.25em 0; }
.twits h2 { text-align: center; font-weight: normal; padding-bottom: 1.25em; white-space: pre; }
.twits table { border-collapse: collapse; margin: 0 auto; width: 50ch; }
.twits td { padding: 0 1ch; }
.twits td.n { text-align: right; }
footer { padding: 1em 1ch; color: #555555; }
a { color: #55ffff; }
@media (max-width: 600px) {
  body { font-size: 15px; }
  header, main, footer { width: auto; margin: 0 0.5em; }
  .l, .m { white-space: pre-wrap; overflow-wrap: anywhere; }
  .l { padding: 0 1ch; }
  .g { display: none; }
  .a { margin-right: 1ch; }
  .twits table { width: 100%; }
}
)";

}  // namespace

std::string_view CssColour(int colour) {
    return kPalette[colour >= 0 && colour < 16 ? colour : 7];
}

std::string_view StyleSheet() {
    static const std::string sheet = [] {
        std::string css(kLayout);
        for (int c = 0; c < 16; ++c) {
            css += ".f" + std::to_string(c) + " { color: " + std::string(kPalette[c]) + "; }\n";
        }
        for (int c = 0; c < 8; ++c) {
            css += ".b" + std::to_string(c) + " { background-color: " + std::string(kPalette[c]) +
                   "; }\n";
        }
        return css;
    }();
    return sheet;
}

}  // namespace mx::web
