// The inter-BBS processor's journal of a job that changes two files in turn: the
// step under way and what a run after a stop needs to finish or redo it, one line of
// words, written whole (a scratch file renamed into place) before the step starts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mx::ibbs {

// In the IBBS directory: the outbound job's, and the lockout merge's.
inline constexpr std::string_view kJournalName = "MXL-IBBS.JNL";
inline constexpr std::string_view kLockoutJournalName = "MXL-LOCK.JNL";

struct JobJournal {
    std::string step;                   // "gather", "send", "lockout"
    std::vector<std::uint64_t> values;  // the step's lengths and file identities

    // The journal at path, or an empty step when there is none (or it is not whole).
    static JobJournal Read(const std::string& path);
    void Write(const std::string& path) const;
    std::uint64_t Value(std::size_t i) const { return i < values.size() ? values[i] : 0; }
};

// The device and inode of the file at path joined in one number, 0 when it is missing:
// tells a file that was deleted and made anew (by a door) from the one journaled.
std::uint64_t FileIdentity(const std::string& path);

}  // namespace mx::ibbs
