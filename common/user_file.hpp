// The user database "PLAYER.DAT": finding a caller's record by name, and changing a
// record so that the change lands on that caller's record in the file now at the path,
// whatever a pack by another program did meanwhile.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.hpp"
#include "common/files.hpp"
#include "common/records.hpp"

namespace mx {

// A caller's name prepared once for testing many stored name fields quickly: equal
// names (UserRecord::KeyOf) are the same 33 bytes once the stored field is upper case.
class UserKey {
  public:
    explicit UserKey(std::string_view caller);
    bool Matches(std::string_view stored_name) const;

  private:
    const std::array<unsigned char, 256>* upper_;  // the upper-case rule, byte by byte
    std::string key_;                              // upper case, blank-padded to the width
    std::size_t length_;                           // without the padding
};

struct FoundUser {
    UserRecord record;
    std::size_t number = 0;
    bool created = false;
};

// The first record of the caller in the open database, if any.
std::optional<FoundUser> FindUser(const RecordFile& users, std::string_view caller);

// The first record of the caller, or a new record (today's dates, no twits, flag "N")
// appended for the caller at the end of the database at path. The search and the
// append happen under the database's lock, so two nodes never take one number and a
// new caller gets one record.
FoundUser FindOrCreateUser(const std::string& path, std::string_view caller, const Clock& clock);

// Under the database's lock, in the file now at path: finds the caller's record (at
// hint first, when it still holds the caller), applies change to it and writes it back.
// Returns the record number written, or 0 when no record has the caller's name (the
// database is missing, or the record was deleted).
std::size_t UpdateUser(const std::string& path, std::string_view caller,
                       const std::function<void(UserRecord&)>& change, std::size_t hint = 0);

}  // namespace mx
