// The caller's record in the user database "PLAYER.DAT": look-up or creation at the
// start of a visit.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/clock.hpp"
#include "common/files.hpp"
#include "common/records.hpp"

namespace door {

inline constexpr std::string_view kUserFile = "PLAYER.DAT";

struct FoundUser {
    mx::UserRecord record;
    std::size_t number = 0;
    bool created = false;
};

// True when a stored name is the caller's. Stored names are cut to 33 characters, so a
// longer caller name is matched by its first 33.
bool IsCallersRecord(std::string_view stored_name, std::string_view caller);

// The first record of the caller (case and trailing blanks ignored), or a new record
// appended for the caller at the end of the file.
FoundUser FindOrCreateUser(mx::RecordFile& users, std::string_view caller, const mx::Clock& clock);

}  // namespace door
