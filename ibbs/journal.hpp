// The inter-BBS processor's journal of a job that changes files in turn: the step under
// way and what a run after a stop needs to finish or redo it, in lines of words each
// ending in "end". A one-step journal is written whole (a scratch file renamed into
// place) before the step starts; a journal of many steps is started that way and grows
// by a line per step, appended and forced to disk before the step begins, so a step
// costs the same however many came before it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.hpp"

namespace mx::ibbs {

// In the IBBS directory: the outbound job's, and the lockout merge's.
inline constexpr std::string_view kJournalName = "MXL-IBBS.JNL";
inline constexpr std::string_view kLockoutJournalName = "MXL-LOCK.JNL";

struct JobJournal {
    std::string step;                   // "gather", "send", "lockout", "queue", "node"
    std::vector<std::uint64_t> values;  // the step's lengths and file identities

    // The one-line journal at path, or an empty step when there is none (or it is not
    // whole).
    static JobJournal Read(const std::string& path);
    // Every whole line of the journal at path, in order; a line cut short by a stop
    // while it was written is left out. Nothing when there is no journal.
    static std::vector<JobJournal> ReadLines(const std::string& path);
    // Puts this as the journal's only line.
    void Write(const std::string& path) const;
    std::uint64_t Value(std::size_t i) const { return i < values.size() ? values[i] : 0; }
    // "step value... end" and a line feed.
    std::string Line() const;
};

// A journal started by JobJournal::Write, open for its later lines.
class GrowingJournal {
  public:
    explicit GrowingJournal(const std::string& path);
    // Appends the line and forces it to disk.
    void Append(const JobJournal& line);
    void Close() { file_.Close(); }

  private:
    RecordFile file_;
    std::uint64_t end_;
};

}  // namespace mx::ibbs
