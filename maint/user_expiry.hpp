// The user phase: idle users are marked deleted, twitted users are counted down in
// "MX-MAINT.TWC" and get access back at zero, then the countdown file is cleaned of
// finished entries and the user database is packed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/files.hpp"
#include "common/records.hpp"
#include "maint/run.hpp"

namespace mx::maint {

// The countdown file held open for the user scan. Names are found with trailing blanks
// removed and in upper case; the first entry of a name wins.
class CountdownFile {
  public:
    explicit CountdownFile(std::string path);

    // The position (from 1) of the entry for the name, or 0 when it has none.
    std::size_t Find(std::string_view name) const;
    TwitCountdownRecord Read(std::size_t position) const;
    void Write(std::size_t position, const TwitCountdownRecord& entry);
    // Adds the entry after the last whole one; returns its position.
    std::size_t Append(const TwitCountdownRecord& entry);
    void Close() { file_.Close(); }

  private:
    RecordFile file_;
    std::size_t count_;
    std::unordered_map<std::string, std::size_t> positions_;
};

// Copies the entries with days left 1 or more, in order, through the temporary file
// (emptied first) which then replaces the countdown file; when none is left, both
// files are deleted. The countdown file stays locked from its count to the end.
void CleanUpCountdown(const std::string& countdown, const std::string& temporary);

void RunUserPhase(RunState& run);

}  // namespace mx::maint
