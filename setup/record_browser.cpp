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
            current = choice == ']' ? std::min(current + 1, count)
                                    : std::max<std::size_t>(current - 1, 1);
            actions.load(current);
            continue;
        }
        notice = actions.act(choice, current);
    }
}

}  // namespace mx::setup
