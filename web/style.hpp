// "style.css": the page's only style, the 16 PC colours and an 80-column screen that
// reflows on a phone. No outside fonts or files.
#pragma once

#include <string_view>

namespace mx::web {

// The PC colour as CSS: "#rrggbb".
std::string_view CssColour(int colour);

// The whole stylesheet.
std::string_view StyleSheet();

}  // namespace mx::web
