/*
 * Runs a load, draw, wait and act loop through the caller's callbacks; the loop itself keeps just
 * the record number and the notice for the next drawing.
 */
#include "setup/record_browser.hpp"

#include <algorithm>

#include "setup/key_choice.hpp"

namespace mx::setup {

void BrowseRecords(Console& console, std::size_t count, std::string_view tool_keys,
                   const BrowseActions& actions) {
    const std::string keys = std::string(tool_keys) + "[]Q";
    std::size_t current = 1;
    actions.load(current);
    std::string notice;
    for (;;) {
        actions.draw(notice);
        notice.clear();
        const int choice = WaitForChoice(console, keys);
        if (choice == 'Q') return;
        if (choice == ']' || choice == '[') {
            // Steps stop at the ends instead of wrapping: at record 1, current - 1 is 0 and max
            // makes it 1 again.
            current = choice == ']' ? std::min(current + 1, count)
                                    : std::max<std::size_t>(current - 1, 1);
            actions.load(current);
            continue;
        }
        notice = actions.act(choice, current);
    }
}

void ShowPack(Console& console, std::string_view what, std::string_view finished,
              const std::function<void()>& pack) {
    console.ClearScreen();
    console.SetColour(15);
    console.PrintLine("Packing " + std::string(what) + "...Please Wait");
    console.PrintLine();
    // Flushed before pack() runs, so the message does not wait in the console's buffer during the
    // work.
    console.Flush();
    pack();
    console.SetColour(10);
    console.PrintLine(std::string(finished));
}

}  // namespace mx::setup
