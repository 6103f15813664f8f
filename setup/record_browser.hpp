// The browse loop the setup utility's managers share: one record of a database shown
// at a time, "[" and "]" step back and on within 1..count, "Q" leaves; the keys of the
// tool itself act on the record shown.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "common/console.hpp"

namespace mx::setup {

struct BrowseActions {
    // Reads record number (from 1) as the one shown.
    std::function<void(std::size_t number)> load;
    // Clears the screen and draws the record shown, and the notice when there is one.
    std::function<void(std::string_view notice)> draw;
    // One of the tool's keys on the record shown; the number follows the record when
    // the action finds it moved. Returns a notice for the next drawing, or nothing.
    std::function<std::string(int key, std::size_t& number)> act;
};

// Shows record 1 of count (at least 1) and serves keys until "Q".
void BrowseRecords(Console& console, std::size_t count, std::string_view tool_keys,
                   const BrowseActions& actions);

// The screen a manager shows while it packs its database on leaving: what is packed
// ("Packing <what>...Please Wait"), the pack, then the line that says it is done.
void ShowPack(Console& console, std::string_view what, std::string_view finished,
              const std::function<void()>& pack);

}  // namespace mx::setup
