// Single-key prompts of the setup utility's tools: keys compared in upper case, keys
// that mean nothing in the prompt ignored.
#pragma once

#include <string_view>

#include "common/console.hpp"

namespace mx::setup {

// Waits until one of choices is pressed (letters in either case; key::kEnter is "\r")
// and returns it in upper case. Throws KeyboardClosed when the keyboard closes.
int WaitForChoice(Console& console, std::string_view choices);

}  // namespace mx::setup
