// The configuration of a test board laid out under one root directory.
#pragma once

#include <string>

#include "common/records.hpp"

namespace mx::test {

// The defaults, the board's address zone:net/node (as text and as numbers) and its
// directories root/wall, root/ibbs, root/data, root/netmail, root/inbound and root/logs
// (made by the caller, who sets the rest).
ConfigRecord BoardConfig(const std::string& root, int zone, int net, int node);

}  // namespace mx::test
