// The user manager: the sysop browses "PLAYER.DAT" one user at a time, switches twit
// flags and marks users deleted; leaving after a deletion packs the database.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "common/files.hpp"
#include "common/records.hpp"
#include "setup/tools.hpp"

namespace mx::setup {

// Writes the shown user back into the database now at its path, under the database's
// lock, with change applied to the record as it stands there now, so what a door wrote
// meanwhile (its last visit) is kept. The record goes back at number while that record
// still has the user's name, else to the first record with the name (a pack by another
// program moved it), and number follows it. A user already marked deleted is looked for
// at its number only. Returns the record as written, or nothing when the user is no
// longer in the database.
std::optional<UserRecord> WriteBackUser(RecordFile& users, std::size_t& number,
                                        const UserRecord& shown,
                                        const std::function<void(UserRecord&)>& change);

}  // namespace mx::setup
