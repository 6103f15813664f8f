// The node-list compiler: the sysop's list "MXL-NODE.LST" of address and name lines
// becomes the node list "MXL-NODE.DAT" of fixed records, both in the IBBS directory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/records.hpp"
#include "setup/tools.hpp"

namespace mx::setup {

// One address line and the name line after it, as read (trailing blanks removed).
struct NodeEntry {
    std::string address;
    std::string name;
    bool has_name = true;  // false for a last address line with no name after it
};

// The list's lines in pairs. Blank lines are dropped wherever they stand (they count
// in blank_lines), so a blank line between pairs does not shift the pairs after it.
std::vector<NodeEntry> ReadNodeEntries(std::string_view list_text, std::size_t& blank_lines);

}  // namespace mx::setup
