// The setup utility's main menu: five tools, the log viewer by two keys, the reset,
// and Quit.
#pragma once

#include <string_view>

#include "setup/tools.hpp"

namespace mx::setup {

// The system's version, as --version gives it too.
inline constexpr std::string_view kVersion = MURALIX_VERSION;

// A lettered line as the menu and the editor draw it: "(" and ")" in green around the
// letter in its colour, then the text in its colour, from column 1 of the row.
void DrawLetteredLine(Console& console, int row, char letter, int letter_colour,
                      std::string_view text, int text_colour);

// Shows the main menu and runs what the sysop picks until Q. A tool that fails is
// reported and the menu comes back; only a closed keyboard ends the menu early
// (KeyboardClosed).
void RunMainMenu(ToolContext& tools);

}  // namespace mx::setup
