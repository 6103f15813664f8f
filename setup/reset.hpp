// The reset of all wall data: the confirmation, and the reset itself on the files of
// the wall directory.
#pragma once

#include <string>

#include "common/clock.hpp"
#include "setup/tools.hpp"

namespace mx::setup {

// Deletes the top twits, the twit countdown and the export file; a user or quote
// database of two or more whole records is emptied down to one starting record, a
// shorter one is deleted. Files that are not there are skipped. Each database is held
// under the lock the door appends under, so a caller posting meanwhile waits.
void ResetWall(const std::string& wall_directory, const Clock& clock);

}  // namespace mx::setup
