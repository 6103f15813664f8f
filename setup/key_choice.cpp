/*
 * Returns the first pressed key found in the caller's list; only the key is raised to upper case,
 * so the list must hold capitals.
 */
#include "setup/key_choice.hpp"

#include "common/text.hpp"
#include "setup/keyboard.hpp"

namespace mx::setup {

int WaitForChoice(Console& console, std::string_view choices) {
    for (;;) {
        const int pressed = UpperLetter(ReadKeyOrClose(console));
        // Codes above 255 must fail before the cast, which could cut 256 + 'N' down to 'N'.
        if (pressed > 0 && pressed < 256 &&
            choices.find(static_cast<char>(pressed)) != std::string_view::npos) {
            return pressed;
        }
    }
}

}  // namespace mx::setup
