// The top-twits phase: the users with the most twits, fifteen rows of "MURALIX.TTT".
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/records.hpp"

namespace mx::maint {

inline constexpr std::size_t kTopTwitRows = 15;
inline constexpr std::string_view kNoOneYet = "No One Yet";

// Fifteen rows by falling twit count; among equal counts the one offered first ranks
// higher. Rows nobody has taken are filler rows ("No One Yet", 0, mark 0).
class TopTwitsTable {
  public:
    TopTwitsTable();
    // A user with fewer than one twit is not listed.
    void Offer(std::string_view name, int twits);
    // Whether a user with so many twits would be listed now (Offer would take them).
    bool WouldList(int twits) const { return twits >= 1 && rows_.back().twits < twits; }
    const std::array<TopTwitRecord, kTopTwitRows>& rows() const { return rows_; }

  private:
    std::array<TopTwitRecord, kTopTwitRows> rows_;
};

// Ranks the users of the user database (created empty when missing) into the 15
// records of a new top-twits file, written as scratch and renamed over the old one.
void RebuildTopTwits(const std::string& users, const std::string& top_twits,
                     const std::string& scratch);

}  // namespace mx::maint
