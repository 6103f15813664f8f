// The user manager: the sysop browses "PLAYER.DAT" one user at a time, switches twit
// flags and marks users deleted; leaving after a deletion packs the database.
#pragma once

#include "setup/tools.hpp"

namespace mx::setup {

// RunUserManager (setup/tools.hpp) is the whole tool.

}  // namespace mx::setup
