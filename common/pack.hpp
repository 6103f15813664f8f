// Removing records marked "<DELETED>" from a database through a pack file.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace mx {

inline constexpr std::string_view kDeletedMark = "<DELETED>";

struct KeyField {
    std::size_t offset;
    std::size_t width;
};

struct PackResult {
    std::size_t kept = 0;     // records copied to the pack file
    std::size_t dropped = 0;  // marked records left out
    bool replaced = false;    // the pack file became the database
};

// Copies every whole record of database whose key field, trailing blanks removed and
// in upper case, is not "<DELETED>" to pack_file (emptied first), in order; then the
// pack file replaces the database by an atomic rename. When nothing is kept the
// database is deleted and the empty pack file stays. The database stays locked from
// the record count to the replacement, so a locked append waits and is not lost.
// before_replace, when set, runs between the copy and the replacement (tests use it
// to simulate a crash).
PackResult PackDatabase(const std::string& database, const std::string& pack_file,
                        std::size_t record_length, KeyField key,
                        const std::function<void()>& before_replace = {});

// The same, on a database the caller already holds locked (a scan that marks records
// and then packs keeps one lock from its record count to the replacement). The file
// is closed afterwards: it no longer names the database.
class RecordFile;
PackResult PackDatabase(RecordFile& locked_database, const std::string& pack_file, KeyField key,
                        const std::function<void()>& before_replace = {});

}  // namespace mx
