// The user phase: idle users are marked deleted, twitted users are counted down in
// "MX-MAINT.TWC" and get access back at zero, then the countdown file is cleaned of
// finished entries and the user database is packed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/files.hpp"
#include "common/records.hpp"
#include "maint/run.hpp"

namespace mx::maint {

// The entries of the countdown file, read once for the user scan and changed in
// memory; the scan's decision reaches the file through the journal. Names are found
// with trailing blanks removed and in upper case; the first entry of a name wins.
class CountdownFile {
  public:
    explicit CountdownFile(const std::string& path);

    // The position (from 1) of the entry for the name, or 0 when it has none.
    std::size_t Find(std::string_view name) const;
    TwitCountdownRecord Read(std::size_t position) const { return entries_[position - 1]; }
    void Write(std::size_t position, const TwitCountdownRecord& entry);
    // Adds the entry after the last whole one; returns its position.
    std::size_t Append(const TwitCountdownRecord& entry);
    const std::vector<TwitCountdownRecord>& entries() const { return entries_; }
    bool changed() const { return changed_; }

  private:
    std::vector<TwitCountdownRecord> entries_;
    std::unordered_map<std::string, std::size_t> positions_;
    bool changed_ = false;
};

// Copies the entries with days left 1 or more, in order, through the temporary file
// (emptied first) which then replaces the countdown file; when none is left, both
// files are deleted. The countdown file stays locked from its count to the end.
void CleanUpCountdown(const std::string& countdown, const std::string& temporary);

// Puts a journal's decision in place: the countdown entries (in place, or through the
// clean-up when it drops finished entries) and the twit fields of each user, found at
// its record number or else by name. Doing it twice gives the same files.
void ApplyJournal(RunState& run, const CountdownJournal& journal);

// The journal of this run's user phase, removed once the run is complete.
void RemoveJournal(RunState& run);

void RunUserPhase(RunState& run);

}  // namespace mx::maint
