// Keys and typed lines for the setup utility's screens.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "common/console.hpp"

namespace mx::setup {

// The keyboard went away (the terminal closed): no prompt can be answered any more,
// so the utility ends instead of waiting forever.
class KeyboardClosed : public std::runtime_error {
  public:
    KeyboardClosed() : std::runtime_error("the keyboard was closed") {}
};

// One key; throws KeyboardClosed at the end of input.
int ReadKeyOrClose(Console& console);

// A typed line as the editor reads it: "? " at row and column, then the typed
// characters echoed (Backspace takes one back) until Enter. The entry comes back with
// its leading and trailing blanks removed. Lines longer than the screen row go on
// at the start of the next row.
std::string ReadLine(Console& console, int row, int column);

}  // namespace mx::setup
