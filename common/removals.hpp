// Removal of a post from every wall of the network: which wall lines a removal record
// takes, the record a board keeps for each removal it applied, and the files those
// records wait and are kept in. A removal record is the quote record of the line as
// its board stored it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mx {

// Applied removals are kept this many days, then the nightly run drops them.
inline constexpr long kRemovalKeptDays = 60;
// The most removals one received packet may bring: far more than sysops remove between
// two runs, and few enough that the kept removals stay small whatever a packet holds.
inline constexpr std::size_t kMostRemovalsPerPacket = 10000;

// Board names as removal compares them: blanks trimmed at both ends, any letter case.
bool SameBoard(std::string_view a, std::string_view b);

// A wall line is taken by a removal record when its text is the same by the wall
// merge's duplicate rule and its posted-by and posted-at are equal, blanks trimmed,
// in any letter case.
bool RemovalMatches(std::string_view line, std::string_view removal);

// Removal records to test wall lines against, found by the hash of their texts.
class RemovalSet {
  public:
    RemovalSet() = default;
    // From whole 143-byte removal records.
    explicit RemovalSet(std::string_view records);
    // The removals kept in the file at path (none when it is missing).
    static RemovalSet Kept(const std::string& path);

    bool empty() const { return records_.empty(); }
    // True when a removal of the set takes the line.
    bool Matches(std::string_view line) const;

  private:
    void Add(std::string_view record);
    std::vector<std::string> records_;
    std::unordered_multimap<std::uint64_t, std::size_t> by_text_;
};

// Appends, under the file's lock, those of records (whole 143-byte removal records)
// that the queue at path does not hold yet: queued twice, a removal adds nothing, so a
// job redone after a stop leaves the same queue. A torn record at the end is written
// over. Returns how many were added.
std::size_t QueueRemovals(const std::string& path, std::string_view records);
// The same for the kept removals, each kept from today (mm-dd-yyyy).
std::size_t KeepRemovals(const std::string& path, std::string_view records, std::string_view today);
// Drops, under the file's lock, the kept removals applied more than kRemovalKeptDays
// before today and those whose day cannot be read; returns how many went.
std::size_t DropOldRemovals(const std::string& path, std::string_view today);

}  // namespace mx
