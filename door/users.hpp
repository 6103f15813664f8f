// The caller's record in the user database "PLAYER.DAT": look-up or creation at the
// start of a visit.
#pragma once

#include <array>
#include <cstddef>
#include <string>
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

// The caller's name prepared once for testing many stored name fields quickly: equal
// names (trailing blanks removed, in upper case) are the same 33 bytes once the stored
// field is in upper case.
class CallerKey {
  public:
    explicit CallerKey(std::string_view caller);
    bool Matches(std::string_view stored_name) const;

  private:
    const std::array<unsigned char, 256>* upper_;  // the upper-case rule, byte by byte
    std::string key_;                              // upper case, blank-padded to the width
    std::size_t length_;                           // without the padding
};

// The first record of the caller (case and trailing blanks ignored), or a new record
// appended for the caller at the end of the file.
FoundUser FindOrCreateUser(mx::RecordFile& users, std::string_view caller, const mx::Clock& clock);

}  // namespace door
